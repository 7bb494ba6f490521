// Rec and Play of the pipe through ALSA's default device into the test bed's PulseAudio: the
// default source is a 440 Hz sine, what is played is recorded from ci_sink.monitor.

#include "sound/Pipe.h"
#include "tests/support/command.h"

#include "platform/ui/recording_prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class Pipe : public CPipe {
public:
    ~Pipe() override { Shutdown(); }
    void OnPlayEnd() override { ++playEnds; }
    CSoundIn& recorder() { return m_recorder; }
    CSoundOut& player() { return m_player; }
    std::atomic<int> playEnds{0};
};

// The first channel of any sound file as mono 16-bit samples at `rate`, decoded by sox.
std::vector<std::int16_t> decode(const fs::path& file, int rate)
{
    const fs::path raw = file.string() + ".raw";
    if (!testsupport::runCommand({"sox", "-q", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r",
                                  std::to_string(rate), raw.string(), "remix", "1"})
             .ok())
        return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::int16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) | bytes[2 * i + 1] << 8);
    return s;
}

// Power of one frequency in samples [from, to) (Goertzel).
double power(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, double hz, int rate)
{
    const double k = 2.0 * std::cos(2.0 * std::numbers::pi * hz / rate);
    double a = 0, b = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double c = s[i] + k * a - b;
        b = a;
        a = c;
    }
    return a * a + b * b - k * a * b;
}

// The strongest frequency between 100 and 2000 Hz, to 1 Hz.
double dominantHz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to, int rate)
{
    double best = 0, bestHz = 0;
    for (double hz = 100; hz <= 2000; hz += 1) {
        const double p = power(s, from, to, hz, rate);
        if (p > best) {
            best = p;
            bestHz = hz;
        }
    }
    return bestHz;
}

struct Span {
    std::size_t first = 0, last = 0;  // samples [first, last) hold sound
    double seconds(int rate) const { return double(last - first) / rate; }
};

// Where the sound is: 5 ms windows louder than a tenth of the loudest window.
Span soundSpan(const std::vector<std::int16_t>& s, int rate)
{
    const std::size_t w = static_cast<std::size_t>(rate / 200);
    std::vector<double> rms;
    for (std::size_t i = 0; i + w <= s.size(); i += w) {
        double sum = 0;
        for (std::size_t j = i; j < i + w; ++j)
            sum += double(s[j]) * s[j];
        rms.push_back(std::sqrt(sum / w));
    }
    double loudest = 0;
    for (double r : rms)
        loudest = std::max(loudest, r);
    Span span;
    bool seen = false;
    for (std::size_t i = 0; i < rms.size(); ++i) {
        if (rms[i] > loudest / 10) {
            if (!seen) span.first = i * w;
            seen = true;
            span.last = (i + 1) * w;
        }
    }
    return span;
}

class PipeReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("PULSE_SERVER") == nullptr)
            GTEST_SKIP() << "no PULSE_SERVER: start the test bed (scripts/test does)";
        char name[] = "/tmp/plyra-pipe-real.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        if (!dir.empty()) fs::remove_all(dir);
    }
    fs::path dir;
    platform::ui::RecordingPrompt prompt;
};

}  // namespace

TEST_F(PipeReal, RecordsTheSineAndPlaysItBackToItsEnd)
{
    Pipe pipe;
    pipe.m_pathPrefix = (dir / "take").string();
    const fs::path file = pipe.RecordingPath();

    pipe.StartRecording();
    ASSERT_TRUE(pipe.recorder().IsRecording()) << "the default input did not open";
    std::this_thread::sleep_for(3s);
    pipe.StopRecording();
    EXPECT_TRUE(prompt.texts().empty());

    // What an established reader makes of the file.
    using testsupport::commandOutput;
    EXPECT_EQ(commandOutput({"sox", "--i", "-r", file.string()}), "22050");
    EXPECT_EQ(commandOutput({"sox", "--i", "-c", file.string()}), "1");
    EXPECT_EQ(commandOutput({"sox", "--i", "-b", file.string()}), "16");
    const double duration = std::atof(commandOutput({"sox", "--i", "-D", file.string()}).c_str());
    EXPECT_NEAR(duration, 3.0, 0.2);
    const auto bytes = fs::file_size(file);
    ASSERT_GT(bytes, 46u);
    EXPECT_EQ((bytes - 46) % 2000, 0u) << "not a whole number of buffers";

    const std::vector<std::int16_t> recorded = decode(file, 22050);
    ASSERT_GT(recorded.size(), 22050u);
    EXPECT_NEAR(dominantHz(recorded, recorded.size() / 4, recorded.size() / 4 + 22050 / 2, 22050), 440.0, 3.0);
    const Span source = soundSpan(recorded, 22050);

    // Play it back while the sink's monitor is recorded.
    const fs::path monitor = dir / "monitor.wav";
    std::vector<std::string> args = {
        "parecord",      "-d", "ci_sink.monitor", "--rate=48000", "--channels=1", "--format=s16le", "--file-format=wav",
        monitor.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t recorder = 0;
    ASSERT_EQ(::posix_spawnp(&recorder, "parecord", nullptr, nullptr, argv.data(), environ), 0);
    std::this_thread::sleep_for(500ms);

    pipe.StartPlayback();
    ASSERT_TRUE(pipe.player().IsPlaying());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (pipe.playEnds.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(pipe.playEnds.load(), 1);
    EXPECT_TRUE(pipe.player().WaitUntilIdle(5000));
    std::this_thread::sleep_for(500ms);
    ::kill(recorder, SIGINT);
    int status = 0;
    ::waitpid(recorder, &status, 0);

    const std::vector<std::int16_t> heard = decode(monitor, 48000);
    ASSERT_GT(heard.size(), 48000u);
    const Span played = soundSpan(heard, 48000);
    std::printf("recording %.3f s (sox: %.3f s), its sound %.3f s; heard at the monitor %.3f s\n",
                double(bytes - 46) / 44100, duration, source.seconds(22050), played.seconds(48000));
    // The whole recording was heard: the end is not cut (a cut would lose up to two 45 ms buffers).
    EXPECT_NEAR(played.seconds(48000), source.seconds(22050), 0.03)
        << "heard " << played.seconds(48000) << " s of a " << source.seconds(22050) << " s recording";
    const std::size_t mid = (played.first + played.last) / 2;
    EXPECT_NEAR(dominantHz(heard, mid - 12000, mid + 12000, 48000), 440.0, 3.0);
    // Near its end too.
    EXPECT_NEAR(dominantHz(heard, played.last - 4800, played.last, 48000), 440.0, 10.0);
}
