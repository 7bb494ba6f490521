// The virtual device on a driven clock: pacing, delay, the record of what was heard, the tone,
// loopback and injected failures.

#include "platform/audio/backend.h"
#include "platform/audio/sample_codec.h"
#include "platform/audio/virtual_device.h"
#include "tests/support/eventually.h"
#include "tests/support/pcm_samples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace platform::audio;

// Checks VirtualBackend and its devices without sound hardware. In most tests time stands still
// until advanceFrames or advanceMs moves it: a write fills the buffer, an advance plays from it,
// and the backend's record shows what was heard, lost or left as silence. Calls that block until
// the clock moves or a wake comes run beside a second thread. Buffer and period sizes, tone and
// capture source are set before the device is opened. The last test lets the wall clock drive the
// device instead.
const PcmFormat kMono16{8000, 1, 16};

// Fills bytes with 3, 10, 17 and so on, wrapping at 256. As 7 is odd, the pattern repeats only
// after 256 bytes, so lost, doubled or shifted frames show up when the bytes are compared.
std::vector<std::uint8_t> ramp(std::size_t bytes)
{
    std::vector<std::uint8_t> v(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return v;
}

using testsupport::eventually;

// Records a failed open together with its text and then returns null, so a caller that cannot go
// on without a device asserts on the result.
std::unique_ptr<Device> openOrFail(Backend& backend, Direction d, const PcmFormat& f)
{
    DeviceError e;
    auto device = backend.open(d, f, &e);
    EXPECT_TRUE(device) << e.text;
    return device;
}

TEST(VirtualDevice, PlaybackIsPacedByTheClockAndRecordsWhatWasHeard)
{
    VirtualBackend backend;
    backend.setBufferFrames(100);
    auto device = openOrFail(backend, Direction::playback, kMono16);
    ASSERT_TRUE(device);
    const auto data = ramp(250 * 2);

    // The buffer takes 100 frames; the rest waits for the clock.
    Transfer t = device->write(data.data(), 250);
    ASSERT_TRUE(t.error.ok());
    // The write returns with what fitted and does not wait to place the other 150 frames.
    EXPECT_EQ(t.frames, 100u);
    EXPECT_EQ(device->state().delayFrames, 100u);
    EXPECT_TRUE(backend.record(Direction::playback).heardBytes.empty());

    std::uint32_t written = 100;
    // With the buffer full the write blocks until the clock frees room, and the clock is moved by
    // the main thread, so the writing needs a thread of its own.
    std::thread writer([&] {
        while (written < 250) {
            Transfer w = device->write(data.data() + written * 2, 250 - written);
            if (!w.error.ok()) return;
            written += w.frames;
        }
    });
    // Odd steps: the frames heard follow the clock exactly, in order.
    std::uint64_t clock = 0;
    // The steps add up to the 250 frames of data, and none is larger than the 100-frame buffer, so
    // a refilled buffer cannot run dry within a step.
    for (std::uint64_t step : {30u, 70u, 1u, 99u, 50u}) {
        // Let the writer fill what the last step freed.
        ASSERT_TRUE(eventually([&] {
            // Before the steps the clock stands at 0, 30, 100, 101 and 200, so the delay to wait
            // for is 100 four times and then 50, when less than a buffer is left. Advancing sooner
            // could cause an underrun that depends on thread timing.
            return backend.record(Direction::playback).delayFrames == std::min<std::uint64_t>(100, 250 - clock);
        }));
        backend.advanceFrames(step);
        clock += step;
        EXPECT_EQ(backend.record(Direction::playback).heardBytes.size(), clock * 2);
    }
    writer.join();
    EXPECT_EQ(device->state().delayFrames, 0u);
    VirtualRecord rec = backend.record(Direction::playback);
    EXPECT_EQ(rec.heardBytes, data);
    EXPECT_EQ(rec.writtenFrames, 250u);
    EXPECT_EQ(rec.underruns, 0u);

    // Running dry and being written again leaves a gap of silence in the record.
    backend.advanceFrames(40);
    ASSERT_EQ(device->write(data.data(), 10).frames, 10u);
    backend.advanceFrames(10);
    rec = backend.record(Direction::playback);
    EXPECT_EQ(rec.underruns, 1u);
    EXPECT_EQ(rec.underrunFrames, 40u);
    ASSERT_EQ(rec.heardBytes.size(), (250u + 40u + 10u) * 2);
    // The gap takes bytes 500 to 579 of the record, and this is its last byte.
    EXPECT_EQ(rec.heardBytes[250 * 2 + 79], 0);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 20, rec.heardBytes.end() - 20));

    // A drained stream ends without a gap.
    ASSERT_EQ(device->write(data.data(), 5).frames, 5u);
    // The drain waits for the clock, which this thread moves on the next line, so it cannot be
    // called from here.
    std::thread drainer([&] { EXPECT_TRUE(device->drain().ok()); });
    backend.advanceFrames(5);
    drainer.join();
    backend.advanceFrames(100);
    ASSERT_EQ(device->write(data.data(), 5).frames, 5u);
    // Still the one underrun from before: the 100 frames that passed after the drain do not count
    // as a gap.
    EXPECT_EQ(backend.record(Direction::playback).underruns, 1u);
}

TEST(VirtualDevice, SettlesOnceEveryThreadTheClockMovedWaitsInItsDeviceAgain)
{
    VirtualBackend backend;
    auto device = openOrFail(backend, Direction::playback, kMono16);
    ASSERT_TRUE(device);
    EXPECT_TRUE(backend.waitUntilSettled(0)) << "nothing waits: nothing to settle";

    // A service thread as the wave services run one: each step makes it work a while before it
    // waits again; after `rounds` steps it stops coming back.
    std::atomic<int> handled{0};
    constexpr int kRounds = 2;
    std::thread service([&] {
        for (int i = 0; i < kRounds; ++i) {
            device->waitForProgress(10000);
            // Makes an early return visible: if the backend settled while the thread was still at
            // work, the count checked below would be one short.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++handled;
        }
    });
    // Covers every step but the last, after which the thread does not come back to wait. With two
    // rounds this runs once.
    for (int i = 1; i < kRounds; ++i) {
        // The clock is moved only once the thread is seen waiting, so that the step really wakes
        // it.
        ASSERT_TRUE(eventually([&] { return backend.record(Direction::playback).waiting; }));
        backend.advanceFrames(10);
        ASSERT_TRUE(backend.waitUntilSettled());
        EXPECT_EQ(handled.load(), i) << "settled before the thread had done what the step made it do";
    }
    ASSERT_TRUE(eventually([&] { return backend.record(Direction::playback).waiting; }));
    backend.advanceFrames(10);
    // The thread ends after its last round, so the wait has to give up and return false instead of
    // hanging.
    EXPECT_FALSE(backend.waitUntilSettled(100)) << "the thread did not come back to wait";
    service.join();
    // Closed only after the join, because the service thread uses the device.
    device.reset();
    EXPECT_TRUE(backend.waitUntilSettled(0)) << "a closed device settles";
}

TEST(VirtualDevice, ItsPeriodIsTheDriversShareOfItsBufferUnlessATestSetsOne)
{
    struct Case {
        Direction direction;
        // Zero leaves the choice of the period to the device.
        std::uint32_t setPeriod;
        std::uint32_t bufferFrames;
        std::uint32_t periodFrames;
    };
    const Case cases[] = {
        {Direction::playback, 0, 800, 200},     // 1/10 s in four periods
        {Direction::capture, 0, 16000, 800},    // 2 s in twenty
        {Direction::playback, 100, 800, 100},   // as set
        {Direction::playback, 5000, 800, 800},  // at most the buffer
    };
    for (const Case& c : cases) {
        VirtualBackend backend;
        // Each case has a fresh backend, and the period is set before the open that makes use of
        // it.
        backend.setPeriodFrames(c.setPeriod);
        auto device = openOrFail(backend, c.direction, kMono16);
        ASSERT_TRUE(device);
        const DeviceState st = device->state();
        EXPECT_EQ(st.bufferFrames, c.bufferFrames) << c.setPeriod;
        EXPECT_EQ(st.periodFrames, c.periodFrames) << c.setPeriod;
        EXPECT_EQ(backend.record(c.direction).periodFrames, c.periodFrames) << c.setPeriod;
    }
}

TEST(VirtualDevice, AdvanceMsIsExactOverManyStepsAtAnyRate)
{
    VirtualBackend backend;
    // Larger than the 22050 frames of data, so that one write takes them all.
    backend.setBufferFrames(30000);
    const PcmFormat f{22050, 1, 16};
    auto device = openOrFail(backend, Direction::playback, f);
    const auto data = ramp(22050 * 2);
    ASSERT_EQ(device->write(data.data(), 22050).frames, 22050u);
    for (int i = 0; i < 100; ++i)
        backend.advanceMs(7);  // 0.7 s
    // 7 ms at 22050 Hz are 154.35 frames. Dropping the fraction at each step would give 15400
    // frames after 100 steps, while the exact count is 15435, so the remainder must be carried
    // over.
    EXPECT_EQ(backend.record(Direction::playback).heardBytes.size(), std::size_t(22050 * 7 / 10) * 2);
}

TEST(VirtualDevice, PauseHoldsDropDiscardsWakeInterrupts)
{
    VirtualBackend backend;
    backend.setBufferFrames(50);
    auto device = openOrFail(backend, Direction::playback, kMono16);
    const auto data = ramp(200);
    ASSERT_EQ(device->write(data.data(), 50).frames, 50u);

    ASSERT_TRUE(device->pause(true).ok());
    backend.advanceFrames(30);
    // The clock moved 30 frames, but a paused stream keeps all 50 of its own.
    EXPECT_EQ(device->state().delayFrames, 50u);
    EXPECT_TRUE(device->state().paused);
    ASSERT_TRUE(device->pause(false).ok());
    backend.advanceFrames(30);
    EXPECT_EQ(device->state().delayFrames, 20u);

    // A blocked write returns at once when woken from another thread.
    ASSERT_EQ(device->write(data.data(), 30).frames, 30u);
    std::thread waker([&] {
        // Gives the main thread time to enter the write before it is woken.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        device->wake();
    });
    Transfer t = device->write(data.data(), 10);
    waker.join();
    EXPECT_EQ(t.frames, 0u);
    EXPECT_EQ(t.error.status, DeviceStatus::woken);

    ASSERT_TRUE(device->drop().ok());
    EXPECT_EQ(device->state().delayFrames, 0u);
    // The drop starts the device's own frame count again, while the backend's record keeps what
    // was heard before.
    EXPECT_EQ(device->state().transferredFrames, 0u);
    backend.advanceFrames(100);
    // Just the 30 frames played before the drop were heard: the 50 dropped ones are missing, and
    // the 100 frames of clock after it add neither silence nor an underrun.
    EXPECT_EQ(backend.record(Direction::playback).heardBytes.size(), 30u * 2);
    EXPECT_EQ(backend.record(Direction::playback).underruns, 0u);

    VirtualBackend noPause;
    noPause.setCanPause(false);
    auto other = openOrFail(noPause, Direction::playback, kMono16);
    // A device that cannot pause has to say so, not report success and play on.
    EXPECT_EQ(other->pause(true).status, DeviceStatus::failed);
}

// One capture format with the tone to generate in it. The same pitch and amplitude go to the
// backend and into the expected samples, with 1.0 as full scale.
struct ToneCase {
    PcmFormat format;
    double hz;
    double amplitude;
};

class VirtualTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(VirtualTone, IsPhaseContinuousAcrossStepsAndReads)
{
    const ToneCase c = GetParam();
    VirtualBackend backend;
    // One second of buffer is more than the largest step of 2000 frames at every rate used, so
    // nothing is lost between the reads.
    backend.setBufferFrames(c.format.rateHz);
    backend.setTone(c.hz, c.amplitude);
    auto device = openOrFail(backend, Direction::capture, c.format);
    const std::uint32_t bpf = c.format.bytesPerFrame();
    std::vector<std::uint8_t> got;
    std::vector<std::uint8_t> chunk(997 * bpf);
    // Without this the stream would not be running when the clock first moves.
    device->read(chunk.data(), 0);  // starts the stream
    for (std::uint64_t step : {37u, 1000u, 3u, 2000u, 441u}) {
        backend.advanceFrames(step);
        std::uint64_t left = step;
        while (left > 0) {
            // Asks for no more than the step produced, so a read does not wait for a clock that
            // nobody moves. A step of 2000 is read as 997, 997 and 6 frames, which puts read
            // borders in other places than step borders.
            Transfer t = device->read(chunk.data(), static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 997)));
            ASSERT_TRUE(t.error.ok()) << t.error.text;
            got.insert(got.end(), chunk.begin(), chunk.begin() + t.frames * bpf);
            left -= t.frames;
        }
    }
    const std::size_t frames = got.size() / bpf;
    ASSERT_EQ(frames, 37u + 1000u + 3u + 2000u + 441u);
    // One and a half quantization steps of the format: 1.5 / 128, about 0.012, for 8 bits and 1.5
    // / 32768 for 16.
    const double tolerance = std::ldexp(1.5, -(c.format.bitsPerSample - 1));
    for (std::size_t i = 0; i < frames; ++i) {
        // The phase is counted from the very first frame, so a tone that began anew at a step or a
        // read would miss these values.
        const double want = c.amplitude * std::sin(2 * std::numbers::pi * c.hz * double(i) / c.format.rateHz);
        for (std::uint32_t ch = 0; ch < c.format.channels; ++ch) {
            const double v = decodeSample(c.format.bitsPerSample, &got[i * bpf + ch * c.format.bytesPerSample()]);
            ASSERT_NEAR(v, want, tolerance) << "frame " << i << " channel " << ch;
        }
    }
    const testsupport::Samples first = testsupport::firstChannel(got.data(), frames, c.format);
    EXPECT_NEAR(testsupport::pitchHz(first, static_cast<int>(c.format.rateHz)), c.hz, c.hz * 0.01);
    EXPECT_NEAR(testsupport::rms(first), c.amplitude / std::sqrt(2.0), 0.02);
}

INSTANTIATE_TEST_SUITE_P(Formats, VirtualTone,
                         ::testing::Values(ToneCase{{8000, 1, 16}, 440, 0.5}, ToneCase{{22050, 2, 16}, 1000, 0.25},
                                           ToneCase{{44100, 1, 8}, 300, 0.9}, ToneCase{{48000, 2, 24}, 5000, 0.7},
                                           ToneCase{{16000, 1, 32}, 123.4, 1.0}));

TEST(VirtualDevice, LoopbackCapturesWhatPlaybackHeardAndLosesWhatIsNotRead)
{
    VirtualBackend backend;
    backend.setBufferFrames(100);
    backend.setCaptureSource(VirtualBackend::CaptureSource::loopback);
    auto out = openOrFail(backend, Direction::playback, kMono16);
    auto in = openOrFail(backend, Direction::capture, kMono16);
    const auto data = ramp(60 * 2);
    ASSERT_EQ(out->write(data.data(), 60).frames, 60u);
    std::vector<std::uint8_t> got(200 * 2);
    // Starts the capture before the clock moves, so that it hears the playback from its first
    // frame.
    in->read(got.data(), 0);
    backend.advanceFrames(80);  // 60 frames of sound, then 20 of silence
    Transfer t = in->read(got.data(), 200);
    // The read returns the 80 frames that are there instead of waiting for the 200 asked.
    ASSERT_EQ(t.frames, 80u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
    // Bytes 120 to 159 are frames 60 to 79, the silence after the sound ran out.
    EXPECT_TRUE(std::all_of(got.begin() + 120, got.begin() + 160, [](std::uint8_t b) { return b == 0; }));

    backend.advanceFrames(150);  // 50 more than the capture buffer holds
    EXPECT_EQ(in->read(got.data(), 200).frames, 100u);
    EXPECT_EQ(backend.record(Direction::capture).overrunFrames, 50u);
}

TEST(VirtualDevice, InjectedFailuresGiveStatusAndText)
{
    VirtualBackend backend;
    backend.setOpenFailure(DeviceStatus::no_device);
    DeviceError e;
    EXPECT_FALSE(backend.open(Direction::playback, kMono16, &e));
    EXPECT_EQ(e.status, DeviceStatus::no_device);
    EXPECT_FALSE(e.text.empty());
    EXPECT_EQ(backend.query(Direction::capture, kMono16).status, DeviceStatus::no_device);
    // Clears the failure, so the later queries and opens answer normally again.
    backend.setOpenFailure(std::nullopt);

    backend.setAcceptedBits({16});
    EXPECT_EQ(backend.query(Direction::playback, {8000, 1, 8}).status, DeviceStatus::bad_format);
    // The sample size is an accepted one here; the missing channels alone make the format bad.
    EXPECT_EQ(backend.query(Direction::playback, {8000, 0, 16}).status, DeviceStatus::bad_format);
    EXPECT_TRUE(backend.query(Direction::playback, kMono16).ok());

    backend.setTransferFailureAfter(30);
    auto out = openOrFail(backend, Direction::playback, kMono16);
    const auto data = ramp(100);
    // The limit falls inside this write, which reports the 30 frames before it as a short
    // transfer. The failure itself comes with the next write, which moves nothing.
    EXPECT_EQ(out->write(data.data(), 50).frames, 30u);
    Transfer t = out->write(data.data(), 10);
    EXPECT_EQ(t.frames, 0u);
    EXPECT_EQ(t.error.status, DeviceStatus::failed);
    EXPECT_FALSE(t.error.text.empty());
    // The failed open at the start of the test is not counted.
    EXPECT_EQ(backend.openedCount(Direction::playback), 1u);
}

TEST(VirtualDevice, RealTimePacingPlaysAtTheRateOfTheWallClock)
{
    VirtualBackend backend(VirtualBackend::Pacing::real_time);
    auto device = openOrFail(backend, Direction::playback, kMono16);
    const auto data = ramp(8000 * 2 / 5);  // 200 ms
    const auto start = std::chrono::steady_clock::now();
    std::uint32_t done = 0;
    // The loop offers the rest again after every short write; the frame count times 2 is the byte
    // offset in mono 16-bit data.
    while (done < 1600)
        done += device->write(data.data() + done * 2, 1600 - done).frames;
    ASSERT_TRUE(device->drain().ok());
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The data lasts 200 ms, and 10 ms are allowed for rounding. There is no upper limit, so a
    // busy machine does not fail the test.
    EXPECT_GE(ms, 190);
    EXPECT_EQ(backend.record(Direction::playback).heardBytes, data);
}

}  // namespace
