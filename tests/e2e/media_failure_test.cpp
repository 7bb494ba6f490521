// Files that cannot be played, and a sound server that goes away: one box naming the file and
// the reason, after which nothing counts or plays; and after the test bed's sound server was
// stopped and started again at the same address, the next Play is heard. With no sound server at
// all (no card, or a PipeWire desktop whose server is not running), each sound says there is no
// device.

#include "tests/e2e/listening_fixture.h"
#include "tests/support/pipewire_alsa.h"
#include "tests/support/sound_server.h"

#include "shell/resource.h"

#include <fstream>
#include <iostream>
#include <thread>

namespace e2e {
namespace {

using MediaFailureTest = ListeningTest;

// Three seconds of a tone as an MP3 file in `files`, through sox and lame.
std::string toneMp3(const WorkDir& files)
{
    const std::string wav = files.file("tone.wav");
    const std::string mp3 = files.file("tone.mp3");
    const bool made = runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "3", "sine", "440"},
                              Environment::current(), Millis{20000})
                          .status.isSuccess() &&
                      runTool({"lame", "--quiet", wav, mp3}, Environment::current(), Millis{20000}).status.isSuccess();
    return made ? mp3 : std::string();
}

TEST_F(MediaFailureTest, ACorruptAndAnEmptyFileEachShowOneBoxAndNothingCountsAfterwards)
{
    const std::string noise = file("noise.mp3");  // random bytes under a sound's name
    {
        std::ofstream out(noise, std::ios::binary);
        std::uint32_t x = 987654321u;
        for (int i = 0; i < 30000; ++i) {
            x = x * 1664525u + 1013904223u;
            out.put(static_cast<char>(x >> 24));
        }
    }
    const std::string empty = file("empty.mp3");
    std::ofstream(empty).close();
    pointerAway();
    const ScreenImage before = session().screenshot();

    std::vector<TracedBox> expected;
    for (const auto& [path, reason] :
         {std::pair{noise, "Could not determine type of stream."}, std::pair{empty, "Stream contains no data."}}) {
        const std::string name = path.substr(path.rfind('/') + 1);
        SCOPED_TRACE(name);
        open(path);
        const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
        EXPECT_EQ(box.text, "'" + name + "' cannot be played: " + reason);
        session().dismiss(box);
        expected.push_back({kAppTitle, box.text});
        // As after an Open of nothing: Play plays nothing and nothing counts.
        const std::size_t play = click(IDC_PLAY);
        pointerAway();
        EXPECT_FALSE(soundWithin(play, Millis{2200})) << "something plays";
        EXPECT_TRUE(looksAsIn(before, IDC_ELAPSED_SEC, Millis{0})) << "the elapsed time counts";
        EXPECT_TRUE(looksAsIn(before, IDC_TOTAL_SEC, Millis{0})) << "a length is shown";
    }
    EXPECT_EQ(session().tracedBoxes(), expected) << session().trace();
    EXPECT_TRUE(session().isRunning());
}

// The sound server ends while a medium or raw PCM plays, or while a medium is paused: the sound
// stops as at its end (at the resume, for the paused medium), with one box saying there is no
// sound output and why, and nothing plays into nothing; once the server is back, Play and C, Play
// are heard.
TEST_F(MediaFailureTest, WhenTheSoundServerEndsOneBoxSaysSoAndOnceItIsBackPlayIsHeard)
{
    const std::string raw = file("tone.pcm");  // 8 kHz mono 16-bit, the fields' format
    ASSERT_TRUE(runTool({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", raw, "synth",
                         "6", "sine", "440"},
                        Environment::current(), Millis{20000})
                    .status.isSuccess());
    const std::string mp3 = risingMp3("rising", 6, 400, 2000);
    std::vector<TracedBox> expected;
    for (const auto& [path, paused] : {std::pair{mp3, false}, std::pair{raw, false}, std::pair{mp3, true}}) {
        SCOPED_TRACE(path + (paused ? ", paused" : ""));
        open(path);
        ASSERT_TRUE(soundWithin(click(IDC_PLAY), kFirstSoundWithin)) << "no sound before the server ends";
        if (paused) click(IDC_PAUSE);
        {
            const SoundServerOutage outage;  // killed: its clients see the connection break
            if (paused) click(IDC_PAUSE);    // resumes
            const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
            EXPECT_EQ(box.text.rfind("No sound output device: ", 0), 0u) << box.text;
            session().dismiss(box);
            expected.push_back({kAppTitle, box.text});
        }
        listenAgain();
        EXPECT_FALSE(soundWithin(heardSoFar(), Millis{300})) << "sound without a Play";
        EXPECT_TRUE(soundWithin(click(IDC_PLAY), Millis{1500})) << "the next Play is not heard";
        EXPECT_TRUE(silenceWithin(click(IDC_CLOSE), Millis{800}, Millis{300})) << "C did not stop it";
        EXPECT_TRUE(soundWithin(click(IDC_PLAY), Millis{1500})) << "C, Play is not heard";
        click(IDC_CLOSE);
    }
    EXPECT_EQ(session().tracedBoxes(), expected) << session().trace();
}

// With no sound server and no sound card, a media file does not "play" in silence with its time
// running: Play says there is no sound output, as raw PCM and Rec do, and nothing counts.
TEST(MediaWithoutSoundTest, PlayOfAnMp3SaysThereIsNoSoundOutput)
{
    WorkDir files("plyra-e2e-nosound");
    const std::string mp3 = toneMp3(files);
    ASSERT_FALSE(mp3.empty());
    const std::string noDevices = files.file("empty-alsa.conf");  // ALSA's "default" is unknown
    std::ofstream(noDevices).put('\n');
    SessionOptions options;
    options.program = programPath();
    options.env = {{"PULSE_SERVER", "unix:" + files.file("no-server")}, {"ALSA_CONFIG_PATH", noDevices}};
    ProgramSession session(options);
    session.clickControl(IDC_OPEN);
    session.chooseInFileDialog(mp3);
    session.clickControl(IDC_PLAY);
    const MessageBoxSeen box = session.waitForMessageBox("Plyra");
    EXPECT_EQ(box.text.rfind("No sound output device: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("\"default\""), std::string::npos) << box.text;
    session.dismiss(box);
    // Nothing counts: the elapsed time stays at 0 over the next ticks.
    session.clickWindowPoint(session.layout().backgroundPoints().front());
    const PixelRect elapsed = session.onScreen(session.layout().windowRectOf(IDC_ELAPSED_SEC));
    const ScreenImage before = session.screenshot();
    std::this_thread::sleep_for(Millis{2200});
    EXPECT_EQ(session.screenshot().differingPixels(before, elapsed), 0u) << "the elapsed time counts";
    EXPECT_EQ(session.tracedBoxes().size(), 1u) << session.trace();
    if (HasFailure()) std::cerr << "kept in " << session.keepFiles() << "\n" << session.trace();
}

// A PipeWire desktop whose PipeWire server is not running: ALSA's "default" is PipeWire's plugin,
// which answers "Host is down", and no PulseAudio server answers either. Raw PCM and a media file
// say so at Play, Rec at its press, once each; none of them plays or records in silence.
TEST(MediaWithoutSoundTest, OnPipeWireWithNoServerRawPcmAMediaFileAndRecEachSayThereIsNoDevice)
{
    WorkDir files("plyra-e2e-pipewire");
    const std::optional<std::string> config = testsupport::pipewireAlsaConfig(files.path());
    if (!config) {
        if (testsupport::soundServerRequired())
            FAIL() << "no PipeWire plugin: the test bed sets PLYRA_PIPEWIRE_ALSA_DEB";
        GTEST_SKIP() << "no PipeWire plugin (PLYRA_PIPEWIRE_ALSA_DEB is set by scripts/test)";
    }
    const std::string mp3 = toneMp3(files);
    ASSERT_FALSE(mp3.empty());
    const std::string raw = files.file("tone.pcm");
    std::ofstream(raw, std::ios::binary) << std::string(32000, '\x10');

    SessionOptions options;
    options.program = programPath();
    options.env = {{"PULSE_SERVER", "unix:" + files.file("no-server")},
                   {"ALSA_CONFIG_PATH", *config},
                   {"PIPEWIRE_RUNTIME_DIR", files.makePrivateDir("no-pipewire")}};
    options.workingDir = files.path();
    ProgramSession session(options);
    const std::string output = "No sound output device: cannot open ALSA device \"default\" for playback: Host is down";
    const std::string input = "No sound input device: cannot open ALSA device \"default\" for capture: Host is down";
    std::vector<TracedBox> expected;
    for (const std::string& file : {raw, mp3}) {
        SCOPED_TRACE(file);
        session.clickControl(IDC_OPEN);
        session.chooseInFileDialog(file);
        session.clickControl(IDC_PLAY);
        const MessageBoxSeen box = session.waitForMessageBox("Plyra");
        EXPECT_EQ(box.text, output);
        session.dismiss(box);
        expected.push_back({"Plyra", output});
    }
    session.clickControl(IDC_REC);
    const MessageBoxSeen box = session.waitForMessageBox("Plyra");
    EXPECT_EQ(box.text, input);
    session.dismiss(box);
    expected.push_back({"Plyra", input});
    EXPECT_EQ(session.tracedBoxes(), expected) << session.trace();
    if (HasFailure()) std::cerr << "kept in " << session.keepFiles() << "\n" << session.trace();
}

}  // namespace
}  // namespace e2e
