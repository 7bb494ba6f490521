#pragma once
// The layout of PCM sound as the audio devices take it.
//
// A sample is one value of one channel at one instant. A frame is one sample of every channel at
// the same instant; devices count their buffers, delays and positions in frames. Samples are
// little-endian signed integers, except 8-bit samples, which are unsigned (silence is 0x80).
// 24-bit samples are packed in three bytes, as in RIFF WAVE files.

#include <cstdint>

namespace platform::audio {

struct PcmFormat {
    std::uint32_t rateHz = 0;         // frames per second
    std::uint16_t channels = 0;       // samples per frame
    std::uint16_t bitsPerSample = 0;  // 8, 16, 24 or 32

    std::uint32_t bytesPerSample() const { return (bitsPerSample + 7u) / 8u; }
    std::uint32_t bytesPerFrame() const { return bytesPerSample() * channels; }
    // A layout the devices know how to carry: the bits one of 8/16/24/32, 1..32 channels, a rate
    // of 1 Hz or more. Whether a particular device accepts it is the device's answer.
    bool isValid() const
    {
        const bool bitsKnown = bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
        return bitsKnown && channels >= 1 && channels <= 32 && rateHz >= 1;
    }
    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

}  // namespace platform::audio
