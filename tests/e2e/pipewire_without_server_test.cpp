// A PipeWire desktop whose PipeWire server is not running: ALSA's "default" is PipeWire's plugin,
// which answers "Host is down", and no PulseAudio server answers either. Each sound says there is
// no device, with that reason, once: raw PCM and a media file at Play, Rec at its press; none
// of them plays or records in silence.

#include "tests/e2e/program_fixture.h"
#include "tests/support/pipewire_alsa.h"
#include "tests/support/sound_server.h"

#include "shell/resource.h"

#include <fstream>
#include <iostream>
#include <vector>

namespace e2e {
namespace {

using testsupport::Environment;
using testsupport::runTool;
using testsupport::WorkDir;

TEST(PipeWireWithoutServerTest, RawPcmAMediaFileAndRecEachSayThereIsNoDevice)
{
    WorkDir files("plyra-e2e-pipewire");
    const std::optional<std::string> config = testsupport::pipewireAlsaConfig(files.path());
    if (!config) {
        if (testsupport::soundServerRequired())
            FAIL() << "no PipeWire plugin: the test bed sets PLYRA_PIPEWIRE_ALSA_DEB";
        GTEST_SKIP() << "no PipeWire plugin (PLYRA_PIPEWIRE_ALSA_DEB is set by scripts/test)";
    }
    const std::string wav = files.file("tone.wav");
    const std::string mp3 = files.file("tone.mp3");
    ASSERT_TRUE(runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "3", "sine", "440"},
                        Environment::current(), Millis{20000})
                    .status.isSuccess());
    ASSERT_TRUE(runTool({"lame", "--quiet", wav, mp3}, Environment::current(), Millis{20000}).status.isSuccess());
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
