// The ALSA driver through the test bed's sound server: ci_sink is the default sink (its monitor
// hears what is played), the default source is a 440 Hz sine.

#include "platform/audio/backend.h"
#include "platform/audio/sample_codec.h"
#include "platform/trace/trace.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/pcm_samples.h"
#include "tests/support/pipewire_alsa.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "tests/support/sound_server.h"
#include "tests/support/work_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

using namespace platform::audio;
using testsupport::pitchHz;
using testsupport::rms;
using testsupport::Samples;
using testsupport::SinkMonitor;
using testsupport::slice;
using testsupport::WorkDir;
using Clock = std::chrono::steady_clock;

// Plays and captures real sound through the ALSA backend and measures the result. tone() makes the
// interleaved samples, writeAll() pushes them through a blocking device, and readFrames() collects
// captured ones. Played sound is judged by what SinkMonitor hears, captured sound by its pitch and
// level. Other tests check pause, drop, wake, error texts and traces. Most tests need the test bed
// and begin with REQUIRE_TEST_BED, while the PipeWire test starts a server of its own and the
// missing-device test needs neither.
std::vector<std::uint8_t> tone(const PcmFormat& f, double hz, double amplitude, std::uint32_t frames)
{
    std::vector<std::uint8_t> v(std::size_t{frames} * f.bytesPerFrame());
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < f.channels; ++c)
            encodeSample(amplitude * std::sin(2 * std::numbers::pi * hz * i / f.rateHz), f.bitsPerSample,
                         &v[(std::size_t{i} * f.channels + c) * f.bytesPerSample()]);
    return v;
}

// Writes every frame, blocking in real time.
void writeAll(Device& d, const std::vector<std::uint8_t>& data)
{
    // Sizes here are in frames and the vector is in bytes. The division rounds down, so a partial
    // frame at the end of the data is not written.
    const std::uint32_t bpf = d.format().bytesPerFrame();
    std::uint32_t done = 0;
    const auto frames = static_cast<std::uint32_t>(data.size() / bpf);
    while (done < frames) {
        Transfer t = d.write(data.data() + std::size_t{done} * bpf, frames - done);
        // A woken write is not a failure: it may have moved fewer frames, and the loop goes on
        // from there. ASSERT leaves this function but not the calling test, which carries on after
        // a failure here.
        ASSERT_TRUE(t.error.ok() || t.error.status == DeviceStatus::woken) << t.error.text;
        done += t.frames;
    }
}

// Reads until the asked number of frames is there, since one read may give fewer. The result has
// its full size even after an error, with zeros for what was not read, so callers can index it
// without checking its length.
std::vector<std::uint8_t> readFrames(Device& d, std::uint32_t frames)
{
    const std::uint32_t bpf = d.format().bytesPerFrame();
    std::vector<std::uint8_t> v(std::size_t{frames} * bpf);
    std::uint32_t done = 0;
    while (done < frames) {
        Transfer t = d.read(v.data() + std::size_t{done} * bpf, frames - done);
        // ASSERT needs a function that returns void, so the failure is recorded with EXPECT and
        // the loop is left by hand.
        EXPECT_TRUE(t.error.ok()) << t.error.text;
        if (!t.error.ok()) break;
        done += t.frames;
    }
    return v;
}

// The tests of this fixture run once for each format in the instantiation below.
class AlsaFormats : public ::testing::TestWithParam<PcmFormat> {};

TEST_P(AlsaFormats, ASecondOfToneReachesTheSinkMonitorInRealTime)
{
    REQUIRE_TEST_BED();
    const PcmFormat f = GetParam();
    auto backend = makeAlsaBackend();
    ASSERT_TRUE(backend->query(Direction::playback, f).ok());
    ASSERT_TRUE(backend->query(Direction::capture, f).ok());

    const WorkDir dir("plyra-alsa-device");
    SinkMonitor monitor(dir.file("monitor.raw"), std::chrono::seconds(5));
    // Taken before the device opens, so that nothing heard from the stream's start is missed.
    const std::size_t from = monitor.position();
    DeviceError e;
    auto out = backend->open(Direction::playback, f, &e);
    ASSERT_TRUE(out) << e.text;
    const auto start = Clock::now();
    // As many frames as the rate is one second of sound, for either format.
    writeAll(*out, tone(f, 1000, 0.5, f.rateHz));
    ASSERT_TRUE(out->drain().ok());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(seconds, 0.9) << "writing blocks in real time and drain waits for the end";
    EXPECT_LT(seconds, 2.0);
    // The monitor lags behind the device. Waiting for another 300 ms of its samples after the
    // drain lets the end of the tone arrive before it is measured.
    monitor.waitFor(monitor.position() + SinkMonitor::samplesIn(std::chrono::milliseconds(300)));

    // The loud tenths of a second of what was heard.
    const Samples heard = monitor.samplesFrom(from);
    const std::size_t window = SinkMonitor::kRate / 10;
    std::vector<double> frequencies, levels;
    for (std::size_t at = 0; at + window <= heard.size(); at += window) {
        const Samples block = slice(heard, at, at + window);
        // A full window of the tone has an rms of 0.5 / sqrt(2), about 0.354. Silence falls below
        // 0.2, and a window that the tone fills only in part passes once about a third of it is
        // tone.
        if (rms(block) > 0.2) {
            frequencies.push_back(pitchHz(block, SinkMonitor::kRate));
            levels.push_back(rms(block));
        }
    }
    // One second fills ten windows at best; the limit of 8 leaves room for the ones cut at the
    // ends. It also makes sure the median below has an element to read.
    ASSERT_GE(frequencies.size(), 8u) << "about a second of the tone was heard";
    // The median window: one that straddles the start or the end does not count.
    std::sort(frequencies.begin(), frequencies.end());
    EXPECT_NEAR(frequencies[frequencies.size() / 2], 1000, 10);
    std::sort(levels.begin(), levels.end());
    // The expected level is about 0.354, so medians from roughly 0.27 to 0.43 pass. A stream
    // played at the wrong volume falls outside.
    EXPECT_NEAR(levels[levels.size() / 2], 0.5 / std::sqrt(2.0), 0.08);
}

TEST_P(AlsaFormats, CapturesTheDefaultSourcesSine)
{
    REQUIRE_TEST_BED();
    const PcmFormat f = GetParam();
    DeviceError e;
    // The temporary that makeAlsaBackend returns ends with this statement, so the device is used
    // without the test holding on to a backend.
    auto in = makeAlsaBackend()->open(Direction::capture, f, &e);
    ASSERT_TRUE(in) << e.text;
    const auto start = Clock::now();
    const auto got = readFrames(*in, f.rateHz);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // One second of frames is asked for. The limit is below that because some sound may already be
    // waiting when the reading starts.
    EXPECT_GT(seconds, 0.8) << "capture is paced";
    // The first tenth may hold the stream's start-up; measure the rest.
    const std::size_t skip = f.rateHz / 10;
    // At 22050 Hz this skips 2205 frames and measures the other 19845; at 8000 Hz it skips 800 and
    // measures 7200.
    const Samples captured = testsupport::firstChannel(&got[skip * f.bytesPerFrame()], f.rateHz - skip, f);
    EXPECT_NEAR(pitchHz(captured, static_cast<int>(f.rateHz)), 440, 5);
    EXPECT_GT(rms(captured), 0.1);
}

// The generated names are 22050Hz and 8000Hz. GoogleTest wants them unique, so a second format
// with the same rate needs more than the rate in its name.
INSTANTIATE_TEST_SUITE_P(Rates, AlsaFormats, ::testing::Values(PcmFormat{22050, 1, 16}, PcmFormat{8000, 1, 16}),
                         [](const auto& info) { return std::to_string(info.param.rateHz) + "Hz"; });

TEST(AlsaDevice, PauseHoldsTheDelayAndDropEmptiesIt)
{
    REQUIRE_TEST_BED();
    const PcmFormat f{22050, 1, 16};
    DeviceError e;
    auto out = makeAlsaBackend()->open(Direction::playback, f, &e);
    ASSERT_TRUE(out) << e.text;
    // This is 11025 frames, or 22050 bytes. The half written next is 11025 bytes, from which
    // writeAll takes 5512 whole frames, about 250 ms of sound.
    const auto data = tone(f, 500, 0.3, f.rateHz / 2);
    // Fill the buffer, and some: the stream runs.
    writeAll(*out, std::vector<std::uint8_t>(data.begin(), data.begin() + data.size() / 2));
    ASSERT_TRUE(out->state().running);

    ASSERT_TRUE(out->pause(true).ok());
    // Read after the pause, so that it is a fixed value to compare with.
    const std::uint32_t held = out->state().delayFrames;
    EXPECT_GT(held, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The tolerance is 10 ms, about 220 frames. A stream that kept playing would have moved some
    // 4410 frames during the sleep.
    EXPECT_NEAR(double(out->state().delayFrames), double(held), f.rateHz * 0.01) << "nothing played while held";
    EXPECT_TRUE(out->state().paused);

    ASSERT_TRUE(out->pause(false).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_LT(out->state().delayFrames, held) << "playing again";

    ASSERT_TRUE(out->drop().ok());
    EXPECT_EQ(out->state().delayFrames, 0u);
    EXPECT_FALSE(out->state().running);
    // And it plays again after the drop.
    writeAll(*out, std::vector<std::uint8_t>(data.begin(), data.begin() + 2000));
    // The 2000 bytes are 1000 frames, about 45 ms of sound, so the delay has to be read straight
    // after the write, before they have played out.
    EXPECT_GT(out->state().delayFrames, 0u);
}

TEST(AlsaDevice, WakeCutsABlockedWriteShort)
{
    REQUIRE_TEST_BED();
    const PcmFormat f{8000, 1, 16};
    DeviceError e;
    auto out = makeAlsaBackend()->open(Direction::playback, f, &e);
    ASSERT_TRUE(out) << e.text;
    // Two seconds of tone, so the writing is still going on when the waker acts after 300 ms.
    const auto data = tone(f, 500, 0.3, f.rateHz * 2);
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        out->wake();
    });
    const auto start = Clock::now();
    std::uint32_t done = 0;
    Transfer t;
    do {
        t = out->write(data.data() + done * 2, f.rateHz * 2 - done);
        // Frames are counted before the status is looked at, because a write that was cut short
        // may still have moved some.
        done += t.frames;
    } while (t.error.ok() && done < f.rateHz * 2);
    // The waker uses the device, so it is joined before the device can go out of scope.
    waker.join();
    EXPECT_EQ(t.error.status, DeviceStatus::woken);
    // Writing on to the end of the tone would take well over a second, so this tells a wake that
    // worked from one that was ignored.
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
}

TEST(AlsaDevice, AMissingDeviceIsAReadableErrorNotACrash)
{
    auto backend = makeAlsaBackend("plyra_no_such_pcm");
    for (Direction d : {Direction::playback, Direction::capture}) {
        DeviceError e;
        EXPECT_FALSE(backend->open(d, {22050, 1, 16}, &e));
        EXPECT_NE(e.status, DeviceStatus::ok);
        EXPECT_NE(e.text.find("plyra_no_such_pcm"), std::string::npos) << e.text;
        // The name alone has 17 characters, so a text must be longer than 37 to pass. One that
        // merely repeats the name fails.
        EXPECT_GT(e.text.size(), std::string("plyra_no_such_pcm").size() + 20)
            << "the library's reason too: " << e.text;
        EXPECT_FALSE(backend->query(d, {22050, 1, 16}).ok());
    }
}

// What the trace is told, every level shown.
class TraceRecorder final : public platform::TraceSink {
public:
    // The trace keeps a pointer to this object, so it has to stay where it is until the destructor
    // takes the pointer back. The destructor leaves no sink set and does not restore an earlier
    // one.
    TraceRecorder() { platform::setTraceSink(this); }
    ~TraceRecorder() override { platform::setTraceSink(nullptr); }
    bool shows(platform::TraceLevel) const override { return true; }
    void write(platform::TraceLevel, std::string_view line) override
    {
        std::lock_guard lock(m_mutex);
        // The line is a view, so its characters are copied into a string that outlives the call.
        m_lines.emplace_back(line);
    }
    // Returns a copy made under the lock, so the caller can walk through it while further lines
    // arrive.
    std::vector<std::string> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// A device that moves its sound at another pace than asked says so: a period or buffer it gives
// otherwise than asked is traced with both sizes (the sound server gives whole frames, and its
// own buffer, not the half second asked for playback).
TEST(AlsaDevice, SizesGivenOtherwiseThanAskedAreTraced)
{
    REQUIRE_TEST_BED();
    auto backend = makeAlsaBackend();
    // Set up before the open, whose lines are the ones wanted. The device is declared later and is
    // therefore destroyed first, while the recorder still stands.
    const TraceRecorder recorder;
    DeviceError e;
    const std::unique_ptr<Device> device = backend->open(Direction::playback, {22050, 1, 16}, &e);
    ASSERT_TRUE(device) << e.text;
    const DeviceState state = device->state();
    const std::vector<std::string> lines = recorder.lines();
    // At 22050 Hz, 125000 us would be 2756.25 frames, which no whole number of frames can give:
    // 2756 frames come to 124988 us. The buffer's 500000 us are exactly 11025 frames, so it may or
    // may not be traced.
    for (const auto& [what, askedUs, frames] :
         {std::tuple{"period", 125000u, state.periodFrames}, std::tuple{"buffer", 500000u, state.bufferFrames}}) {
        SCOPED_TRACE(what);
        const std::string asked =
            "ALSA device \"default\": " + std::string(what) + " of " + std::to_string(askedUs) + " us asked, ";
        const auto said = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& line) { return line.rfind(asked, 0) == 0; });
        // Widened to 64 bits first: times a million, 4295 frames would already overflow 32 bits.
        const std::uint64_t givenUs = std::uint64_t{frames} * 1000000u / 22050;
        if (givenUs == askedUs) {
            // The streamed message is evaluated only when the check fails, so the end iterator is
            // not dereferenced when nothing was traced.
            EXPECT_EQ(said, lines.end()) << *said;
            continue;
        }
        ASSERT_NE(said, lines.end()) << "not traced: " << givenUs << " us given";
        EXPECT_EQ(*said, asked + std::to_string(givenUs) + " us given");
    }
}

// A PipeWire server that goes away under a playing stream leaves PipeWire's plugin failing every
// write with an underrun, even right after the stream is prepared again: the write fails, with
// ALSA's words, instead of recovering for ever inside the driver. (The server here runs without
// a session manager, so the stream is never linked; the plugin fails the same way.)
TEST(AlsaDevice, APipeWireServerThatGoesAwayFailsTheWrite)
{
    const WorkDir dir("plyra-alsa-pipewire");
    const std::optional<std::string> config = testsupport::pipewireAlsaConfig(dir.path());
    if (!config) {
        // Where the sound server is required a missing plugin fails the test; elsewhere the test
        // is skipped.
        if (testsupport::soundServerRequired())
            FAIL() << "no PipeWire plugin: the test bed sets PLYRA_PIPEWIRE_ALSA_DEB";
        GTEST_SKIP() << "no PipeWire plugin (PLYRA_PIPEWIRE_ALSA_DEB is set by scripts/test)";
    }
    const std::string runtime = dir.makePrivateDir("run");
    // No PulseAudio server answers on such a desktop; one that did would take "default" back.
    ::setenv("PULSE_SERVER", ("unix:" + dir.file("no-server")).c_str(), 1);
    ::setenv("ALSA_CONFIG_PATH", config->c_str(), 1);
    ::setenv("PIPEWIRE_RUNTIME_DIR", runtime.c_str(), 1);
    testsupport::SpawnOptions options;
    options.argv = {"pipewire"};
    // The child gets the same runtime directory that this process was given above, so the server
    // puts its socket where the test and the plugin look for it.
    options.env.set("XDG_RUNTIME_DIR", runtime);
    options.env.set("PIPEWIRE_RUNTIME_DIR", runtime);
    options.stderrPath = dir.file("pipewire.log");
    testsupport::ChildProcess server = testsupport::ChildProcess::spawn(options);
    // The socket file shows that the server is up; opening the device earlier would race with its
    // start.
    ASSERT_TRUE(testsupport::eventually([&] { return ::access((runtime + "/pipewire-0").c_str(), F_OK) == 0; },
                                        std::chrono::seconds(10)))
        << "PipeWire did not start";

    auto backend = makeAlsaBackend();
    DeviceError e;
    const std::unique_ptr<Device> device = backend->open(Direction::playback, {22050, 1, 16}, &e);
    ASSERT_TRUE(device) << e.text;
    std::atomic<bool> done{false};
    // A plain object shared with the writer: it is read only after the join, so it needs no lock.
    Transfer failed;
    std::thread writer([&] {
        // 2756 mono 16-bit frames, about 125 ms for each write. The 20 second limit below ends the
        // thread even if no write fails.
        const std::vector<std::uint8_t> silence(2 * 2756);
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            const Transfer t = device->write(silence.data(), 2756);
            if (!t.error.ok() && t.error.status != DeviceStatus::woken) {
                failed = t;
                break;
            }
        }
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.terminate(std::chrono::seconds(5));
    const bool ended = testsupport::eventually([&] { return done.load(); }, std::chrono::seconds(10));
    // Frees a write that is still blocked. The writer does not take woken for a failure, so it
    // goes on until its own time limit and can then be joined.
    if (!ended) device->wake();
    // Joined before the ASSERT, which may return: destroying a thread that is still joinable ends
    // the whole process.
    writer.join();
    ASSERT_TRUE(ended) << "the write went on after the server had gone";
    EXPECT_EQ(failed.error.status, DeviceStatus::failed);
    // Broken pipe is the system's text for EPIPE, the code with which ALSA reports an underrun.
    EXPECT_EQ(failed.error.text,
              "write to ALSA device \"default\" (it breaks again as soon as it is started): Broken pipe");
}

TEST(AlsaDevice, QueryAnswersPerFormatWithoutOpeningAStream)
{
    REQUIRE_TEST_BED();
    auto backend = makeAlsaBackend();
    for (std::uint16_t bits : {8, 16, 24, 32}) {
        const DeviceError e = backend->query(Direction::playback, {22050, 2, bits});
        EXPECT_TRUE(e.ok()) << bits << " bits: " << e.text;
    }
    // Twelve bits is not a sample size the query accepts, and the status must blame the format and
    // not the device.
    const DeviceError bad = backend->query(Direction::playback, {22050, 1, 12});
    EXPECT_EQ(bad.status, DeviceStatus::bad_format);
    EXPECT_FALSE(bad.text.empty());
}

}  // namespace
