#pragma once
// PCM bytes in a device format as the samples (-1..1) that sound_measure.h measures: for tests
// of the audio and wave layers, which link platform/audio.

#include "platform/audio/pcm_format.h"
#include "platform/audio/sample_codec.h"
#include "tests/support/sound_measure.h"

#include <cstddef>
#include <cstdint>

namespace testsupport {

// The first channel of `frames` frames.
inline Samples firstChannel(const std::uint8_t* bytes, std::size_t frames, const platform::audio::PcmFormat& format)
{
    Samples out(frames);
    const std::size_t step = format.bytesPerFrame();
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(platform::audio::decodeSample(format.bitsPerSample, bytes + i * step));
    return out;
}

}  // namespace testsupport
