// The recording and playback threads on the virtual device with a driven clock.

#include "sound/Buffer.h"
#include "sound/SoundIn.h"
#include "sound/SoundOut.h"

#include "virtual_audio.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

using namespace soundtest;
using Bytes = std::vector<unsigned char>;

namespace {

// Keeps every buffer the recording thread hands over.
struct Collector {
    std::mutex mutex;
    std::vector<Bytes> buffers;  // guarded by mutex
    CSoundIn* stopAt = nullptr;  // Stop this recorder from inside the callback ...
    std::size_t stopAfter = 0;   // ... once this many buffers were handed over

    static void Callback(CBuffer* b, void* owner)
    {
        auto* self = static_cast<Collector*>(owner);
        std::size_t count = 0;
        {
            std::lock_guard lock(self->mutex);
            self->buffers.emplace_back(b->m_data, b->m_data + b->m_length);
            count = self->buffers.size();
        }
        if (self->stopAt != nullptr && count == self->stopAfter) self->stopAt->Stop();
    }
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return buffers.size();
    }
};

// Fills playback buffers from a block of bytes; counts the fills.
struct Source {
    Bytes data;
    std::size_t offset = 0;  // the playback thread and Start's thread take turns, never at once
    std::atomic<int> fills{0};
    std::mutex mutex;  // guards offset

    static void Callback(CBuffer* b, void* owner)
    {
        auto* self = static_cast<Source*>(owner);
        std::lock_guard lock(self->mutex);
        ++self->fills;
        const std::size_t n =
            std::min<std::size_t>(static_cast<std::size_t>(b->m_length), self->data.size() - self->offset);
        if (n > 0) std::memcpy(b->m_data, self->data.data() + self->offset, n);
        self->offset += n;
        b->m_length = static_cast<std::int32_t>(n);
    }
};

Bytes ramp(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 13 + i / 256);
    return b;
}

class SoundThreads : public ::testing::Test {
protected:
    VirtualAudio audio;
};

}  // namespace

TEST_F(SoundThreads, StartNeedsCallbackAndOwner)
{
    Collector c;
    Source s;
    CSoundIn in;
    CSoundOut out;
    EXPECT_FALSE(in.Start(nullptr));
    EXPECT_FALSE(out.Start(nullptr));
    in.m_callback = &Collector::Callback;
    out.m_callback = &Source::Callback;
    EXPECT_FALSE(in.Start(nullptr));
    EXPECT_FALSE(out.Start(nullptr));
    in.m_callback = nullptr;
    out.m_callback = nullptr;
    in.m_owner = &c;
    out.m_owner = &s;
    EXPECT_FALSE(in.Start(nullptr));
    EXPECT_FALSE(out.Start(nullptr));
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 0u);
    EXPECT_EQ(audio.backend.openedCount(Direction::playback), 0u);
    EXPECT_EQ(s.fills.load(), 0);
    in.Stop();  // idle: nothing happens
    out.Stop();
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 0u);
}

TEST_F(SoundThreads, RecordingHandsOverFullBuffersAndStopDropsThePartOne)
{
    Collector c;
    CSoundIn in;
    in.m_callback = &Collector::Callback;
    in.m_owner = &c;
    ASSERT_TRUE(in.Start(nullptr));
    EXPECT_TRUE(in.IsRecording());
    EXPECT_EQ(in.QueuedBuffers(), 3);
    // Start while running changes nothing.
    EXPECT_FALSE(in.Start(nullptr));
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 1u);
    EXPECT_EQ(in.QueuedBuffers(), 3);

    const auto format = audio.backend.record(Direction::capture).format;
    EXPECT_EQ(format.rateHz, 22050u);
    EXPECT_EQ(format.channels, 1u);
    EXPECT_EQ(format.bitsPerSample, 16u);

    // Four buffers and a half: four are handed over, in order, each 1000 frames of the tone.
    audio.capture(4500);
    ASSERT_TRUE(eventually([&] { return c.count() == 4; }));

    // Stop returns once the buffers the reset gave back are retired, the device closed.
    in.Stop();
    EXPECT_FALSE(in.IsRecording());
    EXPECT_EQ(in.QueuedBuffers(), 0);
    EXPECT_FALSE(in.IsDeviceOpen());
    EXPECT_FALSE(audio.backend.record(Direction::capture).open);

    // The half buffer captured before Stop is not handed over, nor is anything later.
    audio.backend.advanceFrames(2000);
    ASSERT_TRUE(audio.backend.waitUntilSettled());
    std::lock_guard lock(c.mutex);
    ASSERT_EQ(c.buffers.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(c.buffers[i].size(), 2000u);
        EXPECT_TRUE(isTone(samples16(c.buffers[i]), i * 1000)) << "buffer " << i;
    }
}

// The recording thread held up in its callback (a slow disk write) while the input goes on:
// for less than the input's buffer (2 s) nothing is lost and the tone runs on across the wait;
// for longer, the loss is counted and LostMs tells it after Stop.
TEST_F(SoundThreads, ARecorderHeldUpHalfASecondLosesNothingAndOneHeldUpThreeSecondsToldTheLoss)
{
    struct Held {
        Collector collected;
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;  // guarded by mutex
        bool released = false;
        static void Callback(CBuffer* b, void* owner)
        {
            auto* self = static_cast<Held*>(owner);
            Collector::Callback(b, &self->collected);
            std::unique_lock lock(self->mutex);
            if (self->released) return;
            self->holding = true;
            self->changed.notify_all();
            self->changed.wait(lock, [&] { return self->released; });
        }
    };
    for (const std::uint64_t heldMs : {500u, 3000u}) {
        SCOPED_TRACE(heldMs);
        audio.backend.setBufferFrames(0);  // the capture's own two seconds
        Held held;
        CSoundIn in;
        in.m_callback = &Held::Callback;
        in.m_owner = &held;
        ASSERT_TRUE(in.Start(nullptr));
        audio.capture(1000);
        {
            std::unique_lock lock(held.mutex);
            ASSERT_TRUE(held.changed.wait_for(lock, std::chrono::seconds(5), [&] { return held.holding; }));
        }
        for (std::uint64_t ms = 0; ms < heldMs; ms += 100)
            audio.backend.advanceMs(100);
        {
            std::lock_guard lock(held.mutex);
            held.released = true;
        }
        held.changed.notify_all();
        // What waited in the device's buffer comes through now, without the clock moving.
        ASSERT_TRUE(eventually([&] { return audio.backend.record(Direction::capture).delayFrames < 1000; }));
        ASSERT_TRUE(eventually(
            [&] { return held.collected.count() >= audio.backend.record(Direction::capture).readFrames / 1000; }));
        in.Stop();

        const auto rec = audio.backend.record(Direction::capture);
        std::vector<std::int16_t> all;
        for (const Bytes& b : held.collected.buffers) {
            const auto s = samples16(b);
            all.insert(all.end(), s.begin(), s.end());
        }
        if (heldMs < 2000) {
            EXPECT_EQ(rec.overrunFrames, 0u);
            EXPECT_EQ(in.LostMs(), 0u);
            EXPECT_EQ(all.size(), (1000 + heldMs * 22050 / 1000) / 1000 * 1000);
            EXPECT_TRUE(isTone(all)) << "the tone runs on across the wait";
        } else {
            // 3 s against a 2 s buffer, less what the two free device buffers (2000 frames) took
            // in, as far as the service got to them while the clock ran.
            EXPECT_GE(rec.overrunFrames, 22050u - 2000u);
            EXPECT_LE(rec.overrunFrames, 22050u);
            EXPECT_EQ(in.LostMs(), rec.overrunFrames * 1000 / 22050);
            EXPECT_GT(in.LostMs(), 900u);
        }
    }
}

TEST_F(SoundThreads, RecordingStopsFromItsOwnCallbackWithoutWaitingForItself)
{
    Collector c;
    CSoundIn in;
    c.stopAt = &in;
    c.stopAfter = 2;
    in.m_callback = &Collector::Callback;
    in.m_owner = &c;
    ASSERT_TRUE(in.Start(nullptr));
    audio.capture(2000);
    // The stop on the recording thread: the device closes once its last buffer is back.
    ASSERT_TRUE(eventually([&] { return !in.IsDeviceOpen(); }));
    EXPECT_FALSE(in.IsRecording());
    EXPECT_EQ(in.QueuedBuffers(), 0);
    EXPECT_FALSE(audio.backend.record(Direction::capture).open);
    EXPECT_EQ(c.count(), 2u);

    // The recorder can record again.
    c.stopAt = nullptr;
    ASSERT_TRUE(in.Start(nullptr));
    audio.capture(1000);
    ASSERT_TRUE(eventually([&] { return c.count() == 3; }));
    in.Stop();
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 2u);
}

TEST_F(SoundThreads, RecordingThatCannotOpenTheDeviceStaysIdle)
{
    Collector c;
    CSoundIn in;
    in.m_callback = &Collector::Callback;
    in.m_owner = &c;
    audio.backend.setOpenFailure(platform::audio::DeviceStatus::no_device);
    EXPECT_FALSE(in.Start(nullptr));
    EXPECT_FALSE(in.IsRecording());
    EXPECT_EQ(in.QueuedBuffers(), 0);
    audio.backend.setOpenFailure(std::nullopt);
    EXPECT_TRUE(in.Start(nullptr));
}

TEST_F(SoundThreads, PlaybackPlaysEveryByteThenCloses)
{
    // Four buffers and a short one: the end of the data comes back while two buffers are queued.
    // They play to their end before the device closes.
    Source s;
    s.data = ramp(4 * 2000 + 700);
    CSoundOut out;
    out.m_callback = &Source::Callback;
    out.m_owner = &s;
    ASSERT_TRUE(out.Start(nullptr));
    // Three in Start; the first may be back and refilled already: the device takes a buffer's
    // bytes as soon as another is queued behind it. The total below counts every fill.
    EXPECT_GE(s.fills.load(), 3);
    EXPECT_FALSE(out.Start(nullptr));  // while playing

    audio.playToTheEnd(s.data.size() / 2);
    EXPECT_TRUE(eventually([&] { return !out.IsDeviceOpen(); }));
    const auto rec = audio.backend.record(Direction::playback);
    EXPECT_EQ(rec.heardBytes.size(), s.data.size());
    EXPECT_TRUE(rec.heardBytes == s.data);
    EXPECT_EQ(rec.underruns, 0u);
    EXPECT_EQ(s.fills.load(), 6);  // three in Start, two refills, then the empty one
    EXPECT_FALSE(out.IsPlaying());
    EXPECT_EQ(out.QueuedBuffers(), 0);

    // It can play again.
    s.offset = 0;
    ASSERT_TRUE(out.Start(nullptr));
    audio.playToTheEnd(s.data.size() / 2);
    EXPECT_TRUE(audio.backend.record(Direction::playback).heardBytes == s.data);
}

TEST_F(SoundThreads, PlaybackOfShortData)
{
    struct Case {
        std::size_t bytes;
        int fills;
    };
    // Nothing at all: three empty buffers queued, back at once, device closed.
    // Exactly one buffer: it plays, then the first refill finds nothing.
    // Less than three buffers: everything plays.
    for (Case c : {Case{0, 4}, Case{2000, 4}, Case{4500, 4}}) {
        SCOPED_TRACE(c.bytes);
        Source s;
        s.data = ramp(c.bytes);
        CSoundOut out;
        out.m_callback = &Source::Callback;
        out.m_owner = &s;
        ASSERT_TRUE(out.Start(nullptr));
        audio.playToTheEnd(c.bytes / 2);
        ASSERT_TRUE(out.WaitUntilIdle(5000));
        const auto heard = audio.backend.record(Direction::playback).heardBytes;
        EXPECT_EQ(heard.size(), s.data.size());
        EXPECT_TRUE(heard == s.data);
        EXPECT_EQ(s.fills.load(), c.fills);
        EXPECT_EQ(out.QueuedBuffers(), 0);
    }
}

TEST_F(SoundThreads, StopCutsThePlaybackAtOnce)
{
    Source s;
    s.data = ramp(20 * 2000);
    CSoundOut out;
    out.m_callback = &Source::Callback;
    out.m_owner = &s;
    ASSERT_TRUE(out.Start(nullptr));
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(eventually([&] { return audio.backend.record(Direction::playback).delayFrames >= 500; }));
        audio.backend.advanceFrames(100);
    }
    out.Stop();
    EXPECT_FALSE(out.IsPlaying());
    ASSERT_TRUE(out.WaitUntilIdle(5000));
    EXPECT_EQ(out.QueuedBuffers(), 0);
    const int fillsAtStop = s.fills.load();
    audio.backend.advanceFrames(5000);
    ASSERT_TRUE(audio.backend.waitUntilSettled());
    EXPECT_EQ(s.fills.load(), fillsAtStop);

    const auto heard = audio.backend.record(Direction::playback).heardBytes;
    EXPECT_EQ(heard.size(), 2500u * 2);
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), s.data.begin()));
}

TEST_F(SoundThreads, PlaybackOfAFormatTheDeviceRefuses)
{
    audio.backend.setAcceptedBits({16});
    Source s;
    s.data = ramp(100);
    CSoundOut out;
    out.m_callback = &Source::Callback;
    out.m_owner = &s;
    WAVEFORMATEX eight = *out.GetFormat();
    eight.wBitsPerSample = 8;
    eight.nBlockAlign = 1;
    eight.nAvgBytesPerSec = 22050;
    EXPECT_FALSE(out.Start(&eight));
    EXPECT_FALSE(out.IsPlaying());
    EXPECT_EQ(s.fills.load(), 0);
    EXPECT_FALSE(out.IsDeviceOpen());
}
