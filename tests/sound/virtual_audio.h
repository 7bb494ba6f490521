#pragma once
// The virtual audio device on a driven clock for the sound tests, and ways to move its clock
// only as fast as the wave services keep up, so that results are exact.

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

namespace soundtest {

using platform::audio::Direction;
using platform::audio::VirtualBackend;

using testsupport::eventually;

class VirtualAudio {
public:
    // Playback devices hold 500 frames, so a played header comes back soon after it is heard.
    static constexpr std::uint32_t kDeviceBufferFrames = 500;

    VirtualAudio() { backend.setBufferFrames(kDeviceBufferFrames); }

    // Captures `frames` more frames of the tone, in steps the wave input reads in full.
    void capture(std::uint64_t frames)
    {
        ASSERT_TRUE(eventually([&] { return backend.record(Direction::capture).running; })) << "capture never started";
        std::uint64_t target = backend.record(Direction::capture).readFrames;
        while (frames > 0) {
            const std::uint64_t step = std::min<std::uint64_t>(frames, 250);
            backend.advanceFrames(step);
            target += step;
            frames -= step;
            ASSERT_TRUE(eventually([&] { return backend.record(Direction::capture).readFrames >= target; }));
        }
    }

    // Moves the clock until the last playback device has closed. `dataFrames` is all the sound
    // the player can have: before each step the device is given all it can take of it.
    void playToTheEnd(std::uint64_t dataFrames, std::uint64_t stepFrames = 100)
    {
        for (int steps = 0; steps < 100000; ++steps) {
            platform::audio::VirtualRecord r;
            const bool settled = eventually([&] {
                r = backend.record(Direction::playback);
                const std::uint64_t heard = r.heardBytes.size() / 2;
                const std::uint64_t left = dataFrames > heard ? dataFrames - heard : 0;
                return !r.open || r.delayFrames >= std::min<std::uint64_t>(kDeviceBufferFrames, left);
            });
            ASSERT_TRUE(settled) << "the player did not keep the device fed";
            if (!r.open) return;
            backend.advanceFrames(stepFrames);
        }
        FAIL() << "the playback never ended";
    }

    VirtualBackend backend{VirtualBackend::Pacing::driven};
    platform::audio::ScopedBackend use{backend};
};

// The virtual device's tone, as 16-bit samples: 440 Hz at half of full scale, from phase 0.
inline double toneValue(std::uint64_t index, double rateHz = 22050.0)
{
    return 0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(index) / rateHz) * 32767.0;
}

inline std::vector<std::int16_t> samples16(const std::vector<unsigned char>& bytes)
{
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return out;
}

// True when `s` is the tone from frame `first` on (within rounding).
inline ::testing::AssertionResult isTone(const std::vector<std::int16_t>& s, std::uint64_t first = 0)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::abs(s[i] - toneValue(first + i)) > 2.0)
            return ::testing::AssertionFailure()
                   << "sample " << i << " is " << s[i] << ", the tone " << toneValue(first + i);
    }
    return ::testing::AssertionSuccess();
}

}  // namespace soundtest
