// Rec and Play of the pipe through ALSA's default device into the test bed's PulseAudio: the
// default source is a 440 Hz sine, what is played is heard on ci_sink.monitor.

#include "sound/Pipe.h"
#include "tests/support/command.h"
#include "tests/support/eventually.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"

#include "platform/ui/recording_prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace testsupport;

namespace {

// Gives the test access to the protected recorder and player and counts OnPlayEnd. Shutdown has to
// run in this destructor: by the time the base destructor runs, playEnds is gone and the override
// no longer applies. The counter is atomic because the test polls it while playback is still
// running.
class Pipe : public CPipe {
public:
    ~Pipe() override { Shutdown(); }
    void OnPlayEnd() override { ++playEnds; }
    CSoundIn& recorder() { return m_recorder; }
    CSoundOut& player() { return m_player; }
    std::atomic<int> playEnds{0};
};

// The first channel of any sound file as mono samples (-1..1) at `rate`, decoded by sox.
Samples decode(const fs::path& file, int rate)
{
    const fs::path raw = file.string() + ".raw";
    // "remix 1" picks the first channel instead of mixing all of them down. If sox fails, the
    // result is empty, which callers catch by asserting a minimum size.
    if (!runCommand({"sox", "-q", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r",
                     std::to_string(rate), raw.string(), "remix", "1"})
             .ok())
        return {};
    std::ifstream in(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    Samples s(bytes.size() / 2);
    // Little-endian 16-bit samples. The low byte goes through unsigned char so that its top bit
    // can't spread into the high byte: 0x00 0xC0 becomes -16384, that is -0.5.
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) | bytes[2 * i + 1] << 8) / 32768.0f;
    return s;
}

double seconds(const SoundSpan& span, int rate)
{
    return double(span.length()) / rate;
}

class PipeReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TEST_BED();
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char name[] = "/tmp/plyra-pipe-real.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended early, and dir is still empty then.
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
    EXPECT_EQ(commandOutput({"sox", "--i", "-r", file.string()}), "22050");
    EXPECT_EQ(commandOutput({"sox", "--i", "-c", file.string()}), "1");
    EXPECT_EQ(commandOutput({"sox", "--i", "-b", file.string()}), "16");
    const double duration = std::atof(commandOutput({"sox", "--i", "-D", file.string()}).c_str());
    EXPECT_NEAR(duration, 3.0, 0.2);
    const auto bytes = fs::file_size(file);
    ASSERT_GT(bytes, 46u);
    // After the 46-byte header come whole buffers of 2000 bytes, 1000 samples each. Three seconds
    // would be 132300 bytes, so about 66 buffers fit and the started one is dropped.
    EXPECT_EQ((bytes - 46) % 2000, 0u) << "not a whole number of buffers";

    const Samples recorded = decode(file, 22050);
    ASSERT_GT(recorded.size(), 22050u);
    // Half a second taken from a quarter of the way in, clear of the start of the recording.
    EXPECT_NEAR(pitchHz(slice(recorded, recorded.size() / 4, recorded.size() / 4 + 22050 / 2), 22050), 440.0, 3.0);
    // 22050 / 200 is 110 samples, 5 ms. The monitor's span below uses 48000 / 200, also 5 ms, so
    // the two lengths can be compared.
    const SoundSpan source = soundSpan(recorded, 22050 / 200);

    // Play it back while the sink's monitor listens.
    SinkMonitor monitor((dir / "monitor.raw").string(), 5s);
    // Taken before playback starts, so that the first sound is inside the samples examined.
    const std::size_t from = monitor.position();
    pipe.StartPlayback();
    ASSERT_TRUE(pipe.player().IsPlaying());
    EXPECT_TRUE(eventually([&] { return pipe.playEnds.load() > 0; }, 10s, 10ms));
    EXPECT_EQ(pipe.playEnds.load(), 1);
    EXPECT_TRUE(pipe.player().WaitUntilIdle(5000));
    // Another half second of monitor signal, so that the tail still on its way to the sink is
    // captured too.
    monitor.waitFor(monitor.position() + SinkMonitor::samplesIn(500ms));

    const Samples heard = monitor.samplesFrom(from);
    ASSERT_GT(heard.size(), 48000u);
    const SoundSpan played = soundSpan(heard, 48000 / 200);
    std::printf("recording %.3f s (sox: %.3f s), its sound %.3f s; heard at the monitor %.3f s\n",
                double(bytes - 46) / 44100, duration, seconds(source, 22050), seconds(played, 48000));
    // The whole recording was heard: the end is not cut (a cut would lose up to two 45 ms buffers).
    EXPECT_NEAR(seconds(played, 48000), seconds(source, 22050), 0.03)
        << "heard " << seconds(played, 48000) << " s of a " << seconds(source, 22050) << " s recording";
    const std::size_t mid = (played.first + played.last) / 2;
    EXPECT_NEAR(pitchHz(slice(heard, mid - 12000, mid + 12000), 48000), 440.0, 3.0);
    // Near its end too.
    EXPECT_NEAR(pitchHz(slice(heard, played.last - 4800, played.last), 48000), 440.0, 10.0);
}
