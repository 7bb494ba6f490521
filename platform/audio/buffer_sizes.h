#pragma once
// The buffer and period every driver asks for, by direction. What a device grants may differ;
// DeviceState tells what it is.
//
// Playback carries raw PCM and the recording's play-back: up to half a second ahead. Its period
// stays short: a sound server such as PulseAudio starts a stream again after a pause only once
// a whole period is buffered, and the wave-out player has no more than three chunks of 4096
// bytes out at a time (64 ms of 48 kHz stereo), so a longer period would leave a resumed
// playback silent for good.
// Capture keeps two seconds: a recorder held up that long (a slow disk write) loses nothing;
// it is read a tenth of a second at a time.

#include <cstdint>

namespace platform::audio {

struct BufferRequest {
    std::uint32_t bufferUs;
    std::uint32_t periodUs;
};

inline constexpr BufferRequest kPlaybackRequest{500000, 20000};
inline constexpr BufferRequest kCaptureRequest{2000000, 100000};

// Frames of `us` microseconds at `rateHz`, at least one.
constexpr std::uint32_t framesOf(std::uint32_t us, std::uint32_t rateHz)
{
    const std::uint64_t frames = std::uint64_t{us} * rateHz / 1000000u;
    return frames == 0 ? 1u : static_cast<std::uint32_t>(frames);
}

}  // namespace platform::audio
