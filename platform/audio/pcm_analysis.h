#pragma once
// Measures of a stretch of PCM sound: level and the frequency of a steady tone. Used to check
// what a device played or captured (a resampling sound server keeps neither samples nor phase,
// only frequency and level).

#include "platform/audio/pcm_format.h"

#include <cstddef>
#include <cstdint>

namespace platform::audio {

struct ToneMeasure {
    double rms = 0.0;           // of the first channel, full scale = 1
    double frequency_hz = 0.0;  // from the rising zero crossings of the first channel; 0 if fewer than two
};

ToneMeasure measureTone(const std::uint8_t* bytes, std::size_t frames, const PcmFormat& format);

}  // namespace platform::audio
