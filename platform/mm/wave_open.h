#pragma once
// What waveOutOpen and waveInOpen share: checking the format and the flags, asking the current
// audio backend, and building the stream with its notifier.

#include "platform/audio/device.h"
#include "platform/mm/wave_notifier.h"
#include "platform/mm/wave_stream.h"
#include "platform/mm/wave_types.h"

#include <memory>

namespace platform::mm::detail {

// The device layout for `format`. Only PCM is known. The frame layout comes from the channels
// and bits per sample; nBlockAlign and nAvgBytesPerSec are not used, so a record whose derived
// fields disagree with them (the raw PCM path builds such records on purpose) still asks the
// device about its channels, bits and rate.
MMRESULT pcmFormatOf(const WAVEFORMATEX* format, audio::PcmFormat* out);

MMRESULT resultOf(audio::DeviceStatus status);

// With WAVE_FORMAT_QUERY in `flags`: asks the backend only, *out untouched. Otherwise opens a
// device and a stream whose notices go to `deliver` (empty: none) and starts its service.
MMRESULT openWaveStream(audio::Direction direction, std::uint32_t deviceId, const WAVEFORMATEX* format,
                        std::uint32_t flags, WaveNotifier::Deliver deliver, std::shared_ptr<WaveStream>* out);

}  // namespace platform::mm::detail
