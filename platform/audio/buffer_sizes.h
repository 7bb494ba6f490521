#pragma once
// The buffer and period every driver asks for, by direction. What a device grants may differ;
// DeviceState tells what it is.
//
// Playback carries raw PCM and the recording's play-back, where nobody waits on latency: half
// a second of sound ahead in four steps of 125 ms (the split aplay asks for too), so that a
// steady stream costs the process and the sound server a few wake-ups a second, while a pause
// or a reset still acts within a step.
// Capture keeps two seconds: a recorder held up that long (a slow disk write) loses nothing.

#include <cstdint>

namespace platform::audio {

struct BufferRequest {
    std::uint32_t bufferUs;
    std::uint32_t periodUs;
};

inline constexpr BufferRequest kPlaybackRequest{500000, 125000};
inline constexpr BufferRequest kCaptureRequest{2000000, 100000};

// Frames of `us` microseconds at `rateHz`, at least one.
constexpr std::uint32_t framesOf(std::uint32_t us, std::uint32_t rateHz)
{
    const std::uint64_t frames = std::uint64_t{us} * rateHz / 1000000u;
    return frames == 0 ? 1u : static_cast<std::uint32_t>(frames);
}

}  // namespace platform::audio
