// The program on a desktop session: started with a file, it plays it; a second start hands its
// file to the running window and ends (without a file it only raises it); media keys (MPRIS on the session bus, driven
// with gdbus as any other program would) pause and resume it, and its properties and change signals say so. --help and
// --version answer without a display.
//
// The two files are steady tones of different pitch, so the pitch heard tells which one plays.

#include "tests/e2e/bus_fixture.h"
#include "tests/support/eventually.h"

#include "shell/resource.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <thread>

namespace e2e {
namespace {

constexpr double kFirstHz = 440;
constexpr double kOtherHz = 880;
constexpr double kSamePitchHz = 40;

class DesktopTest : public BusSessionTest {
protected:
    std::string tone(const std::string& name, double hz, bool mp3)
    {
        const std::string wav = m_files.file(name + ".wav");
        const ToolResult sox = runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "6", "sine",
                                        std::to_string(hz), "vol", "0.5"},
                                       Environment::current(), kTool);
        if (!sox.status.isSuccess()) throw std::runtime_error("sox failed: " + sox.err);
        if (!mp3) return wav;
        const std::string out = m_files.file(name + ".mp3");
        const ToolResult lame = runTool({"lame", "--quiet", wav, out}, Environment::current(), kTool);
        if (!lame.status.isSuccess()) throw std::runtime_error("lame failed: " + lame.err);
        return out;
    }

    // Waits until the property's printed value contains `text`.
    void expectProperty(const std::string& name, const std::string& text)
    {
        std::string value;
        eventually(
            [&] {
                value = property(name);
                return value.find(text) != std::string::npos;
            },
            Millis{3000}, Millis{50});
        EXPECT_NE(value.find(text), std::string::npos) << name << " is " << value << ", not " << text;
    }

    std::optional<std::size_t> waitForTone(std::size_t from, double hz, Millis within)
    {
        return m_listener.toneWithin(from, hz, kSamePitchHz, within);
    }

    // Silence from at most 500 ms after `from`, holding for 300 ms.
    bool silentAfter(std::size_t from) { return m_listener.silenceWithin(from, Millis{500}, Millis{300}).has_value(); }
};

TEST_F(DesktopTest, FileOnTheCommandLineSecondStartAndMediaKeys)
{
    const std::string first = tone("tone", kFirstHz, true);
    const std::string other = tone("other", kOtherHz, false);

    // `plyra tone.mp3`: the window opens the file and plays it.
    startProgram({first});
    ASSERT_TRUE(waitForTone(m_start, kFirstHz, Millis{5000})) << "the file named on the command line was not heard";
    expectProperty("PlaybackStatus", "'Playing'");
    expectProperty("Metadata", "tone.mp3");

    // A second start with another file hands it over and ends at once with success; the
    // running window switches to it. It hands over before it builds anything of its own: it
    // needs no display (a window system it tried to reach would fail it).
    ASSERT_NO_FATAL_FAILURE(watchSignals());
    std::size_t handedAt = m_listener.heardSoFar();
    Environment noDisplay = clientEnvironment();
    noDisplay.unset("DISPLAY");
    noDisplay.unset("WAYLAND_DISPLAY");
    const ToolResult second = runTool({programPath(), other}, noDisplay, kTool);
    EXPECT_TRUE(second.status.isSuccess()) << second.status.describe() << "\n" << second.err;
    EXPECT_EQ(m_session->desktop().visibleWindows(escapeRegex(ProgramSession::kMainTitle)).size(), 1u)
        << "the second start opened a window of its own";
    const auto switched = waitForTone(handedAt, kOtherHz, Millis{3000});
    ASSERT_TRUE(switched) << "the running window did not switch to the second start's file";
    expectProperty("Metadata", "other.wav");
    EXPECT_TRUE(signalled("other.wav")) << "no PropertiesChanged with the new Metadata";
    EXPECT_TRUE(m_session->isRunning());

    // Pause: silence, and the status says so, also as a change signal.
    handedAt = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.Pause").status.isSuccess());
    EXPECT_TRUE(silentAfter(handedAt)) << "still heard after Pause";
    expectProperty("PlaybackStatus", "'Paused'");
    EXPECT_TRUE(signalled("'PlaybackStatus': <'Paused'>")) << "no PropertiesChanged for the pause";

    // PlayPause: the same file again, and Playing.
    handedAt = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.PlayPause").status.isSuccess());
    EXPECT_TRUE(waitForTone(handedAt, kOtherHz, Millis{1500})) << "PlayPause did not bring the sound back";
    expectProperty("PlaybackStatus", "'Playing'");

    // A second start with no file only raises the window.
    const ToolResult bare = runTool({programPath()}, clientEnvironment(), kTool);
    EXPECT_TRUE(bare.status.isSuccess()) << bare.status.describe() << "\n" << bare.err;
    EXPECT_EQ(m_session->desktop().visibleWindows(escapeRegex(ProgramSession::kMainTitle)).size(), 1u);
    expectProperty("PlaybackStatus", "'Playing'");

    // What the bus takes from others: local files and streams of the schemes it names, no other.
    const ToolResult web = gdbusCall("org.mpris.MediaPlayer2.Player.OpenUri", {"'gopher://localhost/x.mp3'"});
    EXPECT_FALSE(web.status.isSuccess()) << web.out;
    expectProperty("Metadata", "other.wav");
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << m_session->trace();
}

// Names that are not UTF-8 (made in another locale) are the names of their files: one named on
// the command line in a folder of such a name plays, and so does one a second start hands over
// (as a file: URI whose bytes are percent-encoded). Neither says "No such file or directory".
// A file that cannot be opened is refused in the running window's box too.
TEST_F(DesktopTest, NamesThatAreNotUtf8OpenTheirFilesAndARefusedFileSaysWhyInTheWindow)
{
    const std::string folder = m_files.file("d\xe9j\xe0");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string first = folder + "/caf\xe9.wav", other = folder + "/\xff\xfe.wav";
    std::filesystem::rename(tone("first", kFirstHz, false), first);
    std::filesystem::rename(tone("second", kOtherHz, false), other);

    startProgram({first});
    ASSERT_TRUE(waitForTone(m_start, kFirstHz, Millis{5000})) << "the file named on the command line was not heard\n"
                                                              << m_session->trace();
    const std::size_t handedAt = m_listener.heardSoFar();
    const ToolResult second = runTool({programPath(), other}, clientEnvironment(), kTool);
    EXPECT_TRUE(second.status.isSuccess()) << second.status.describe() << "\n" << second.err;
    EXPECT_TRUE(waitForTone(handedAt, kOtherHz, Millis{3000})) << "the handed-over file was not heard";

    // A file the window cannot open: the second start says why on its terminal and fails, at
    // once, and the running window says the same in its box (a file manager shows no terminal),
    // and plays on.
    // (In a folder whose name is UTF-8: the box shows a name that is not with replacement
    // characters.)
    const std::string plain = m_files.file("refused");
    ASSERT_TRUE(std::filesystem::create_directory(plain));
    const std::string fifo = plain + "/pipe.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string gone = plain + "/gone.mp3";
    const struct {
        std::string path, why;
    } refusals[] = {
        {fifo, "'" + fifo + "' is not a file that can be played."},
        {plain, "'" + plain + "' is a folder, not a file."},
        {gone, "'" + gone + "': No such file or directory"},
    };
    for (const auto& [path, why] : refusals) {
        SCOPED_TRACE(why);
        const ToolResult refused = runTool({programPath(), path}, clientEnvironment(), kTool);
        EXPECT_EQ(refused.status.code, 1) << refused.status.describe();
        EXPECT_NE(refused.err.find(why), std::string::npos) << refused.err;
        const MessageBoxSeen box = m_session->waitForMessageBox("Plyra");
        EXPECT_EQ(box.text, why);
        m_session->dismiss(box);
    }
    // The same from another client of the bus: the caller is refused, the window says why.
    const ToolResult nofile = gdbusCall("org.mpris.MediaPlayer2.Player.OpenUri", {"'file://" + gone + "'"});
    EXPECT_FALSE(nofile.status.isSuccess()) << nofile.out;
    const MessageBoxSeen box = m_session->waitForMessageBox("Plyra");
    EXPECT_EQ(box.text, refusals[2].why);
    m_session->dismiss(box);
    const std::size_t after = m_listener.heardSoFar();
    EXPECT_TRUE(waitForTone(after, kOtherHz, Millis{3000})) << "the handed-over file stopped playing";
    EXPECT_EQ(m_session->tracedBoxes().size(), 4u) << m_session->trace();
}

// What the bus says is what is heard: a tagged file's own title and artist, a Seeked for a skip
// of the window's own, "Stopped" for the menu's Stop and for a Seek past the end (which ends the
// medium: silence), and LoopStatus as the window's Repeat both ways.
TEST_F(DesktopTest, WhatTheBusIsToldIsWhatTheWindowDoes)
{
    const std::string wav = tone("tagged", kFirstHz, false);
    const std::string tagged = m_files.file("tagged.mp3");
    const ToolResult lame =
        runTool({"lame", "--quiet", "--tt", "Evening Tone", "--ta", "The Testers", "--tl", "Bench Album", wav, tagged},
                Environment::current(), kTool);
    ASSERT_TRUE(lame.status.isSuccess()) << lame.err;

    startProgram({tagged});
    ASSERT_TRUE(waitForTone(m_start, kFirstHz, Millis{5000})) << "the tagged file was not heard";
    expectProperty("Metadata", "'xesam:title': <'Evening Tone'>");
    expectProperty("Metadata", "'xesam:artist': <['The Testers']>");
    expectProperty("Metadata", "'xesam:album': <'Bench Album'>");

    // The window's forward: a jump the bus hears of.
    ASSERT_NO_FATAL_FAILURE(watchSignals());
    m_session->clickControl(IDC_FORWARD);
    EXPECT_TRUE(signalled("org.mpris.MediaPlayer2.Player.Seeked (int64")) << signals();

    // The menu's Play > Stop: silence, and "Stopped" though the window's own flags still play.
    const platform::ui::Point background = m_session->layout().backgroundPoints().front();
    m_session->rightClickWindowPoint(background);
    m_session->waitForTraced("popup menu 129");
    for (const char* key : {"Up", "Up", "Right", "Down", "Return"})  // Play, its first item, then "Stop"
        m_session->key(key);
    std::size_t at = m_listener.heardSoFar();
    EXPECT_TRUE(silentAfter(at)) << "still heard after Play > Stop";
    expectProperty("PlaybackStatus", "'Stopped'");

    // Play again, then a Seek past the end: the end, as playing to it is.
    at = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.Play").status.isSuccess());
    ASSERT_TRUE(waitForTone(at, kFirstHz, Millis{3000})) << "Play after the menu's Stop was not heard";
    expectProperty("PlaybackStatus", "'Playing'");
    at = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.Seek", {"100000000"}).status.isSuccess());
    EXPECT_TRUE(silentAfter(at)) << "still heard after a Seek past the end";
    expectProperty("PlaybackStatus", "'Stopped'");
    m_listener.listenFor(Millis{1500});  // the window's next tick finds the end and stays stopped
    expectProperty("PlaybackStatus", "'Stopped'");

    // Repeat both ways: the window's button is LoopStatus "Track"; "None" from the bus is the
    // button clicked again, the window's "REPEAT" label gone.
    m_session->clickWindowPoint(background);
    const ScreenImage before = m_session->screenshot();
    const PixelRect label = m_session->onScreen(m_session->layout().windowRectOf(IDC_REPEAT_LABEL));
    m_session->clickControl(IDC_REPEAT);
    expectProperty("LoopStatus", "'Track'");
    m_session->clickWindowPoint(background);
    ASSERT_TRUE(
        gdbusCall("org.freedesktop.DBus.Properties.Set", {"org.mpris.MediaPlayer2.Player", "LoopStatus", "<'None'>"})
            .status.isSuccess());
    expectProperty("LoopStatus", "'None'");
    eventually([&] { return m_session->screenshot().differingPixels(before, label) == 0; }, Millis{3000}, Millis{50});
    EXPECT_EQ(m_session->screenshot().differingPixels(before, label), 0u) << "the REPEAT label is still shown";
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << m_session->trace();
}

// Streams from a web server of the test's own: a file served whole plays with its length; a
// radio (the same sound sent again and again, no length) plays with its position moving and no
// length; a second start and the bus hand them over as their URLs; one that fails says why in
// the window's box. The bus names the schemes it takes.
TEST_F(DesktopTest, StreamsPlayFromTheirUrlsWithTheirLengthOrNoneAndAFailedOneSaysWhy)
{
    // Two seconds of a tone, without the VBR header that would tell the radio a length.
    const std::string wav = m_files.file("radio.wav");
    ASSERT_TRUE(runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "2", "sine",
                         std::to_string(kFirstHz), "vol", "0.5"},
                        Environment::current(), kTool)
                    .status.isSuccess());
    const std::string mp3 = m_files.file("radio.mp3");
    ASSERT_TRUE(runTool({"lame", "--quiet", "-t", wav, mp3}, Environment::current(), kTool).status.isSuccess());
    SpawnOptions spawn;
    spawn.argv = {"/usr/bin/python3", PLYRA_SOURCE_DIR "/tests/e2e/stream_server.py", mp3};
    spawn.stdoutPath = m_files.file("server.out");
    spawn.stderrPath = m_files.file("server.err");
    ChildProcess server = ChildProcess::spawn(spawn);
    std::string port;
    ASSERT_TRUE(testsupport::eventually([&] {
        port = readFile(m_files.file("server.out"));
        return port.find('\n') != std::string::npos;
    })) << readFile(m_files.file("server.err"));
    const std::string site = "http://127.0.0.1:" + port.substr(0, port.find('\n'));

    // `plyra URL`: the file served whole, with its length.
    startProgram({site + "/finite/radio.mp3"}, m_files.path());
    ASSERT_TRUE(waitForTone(m_start, kFirstHz, Millis{8000})) << "the stream was not heard\n" << m_session->trace();
    expectProperty("Metadata", "'xesam:url': <'" + site + "/finite/radio.mp3'>");
    expectProperty("Metadata", "'mpris:length': <int64 2");
    // SI re-times what it holds from the point reached (past its start: a server that cannot
    // seek, as this one, is read from the start); the result, in the current folder under the
    // stream's name, plays at the same pitch.
    const auto position = [&] {
        const std::string p = property("Position");  // "(<int64 1234>,)"
        const std::size_t at = p.find("int64 ");
        return at == std::string::npos ? 0LL : std::stoll(p.substr(at + 6));
    };
    ASSERT_TRUE(testsupport::eventually([&] { return position() > 500000; }, Millis{5000}));
    m_session->clickControl(IDC_SPEED_UP);
    m_session->waitForTraced("speed change done: ");
    EXPECT_TRUE(waitForTone(m_listener.heardSoFar() - Listener::samplesIn(Millis{300}), kFirstHz, Millis{3000}))
        << "the re-timed stream was not heard";
    EXPECT_TRUE(std::filesystem::exists(m_files.file("radio.mp3x2.pcm")));
    m_session->clickControl(IDC_CLOSE);
    const std::string schemes =
        gdbusCall("org.freedesktop.DBus.Properties.Get", {"org.mpris.MediaPlayer2", "SupportedUriSchemes"}).out;
    EXPECT_NE(schemes.find("'http'"), std::string::npos) << schemes;
    EXPECT_NE(schemes.find("'https'"), std::string::npos) << schemes;

    // A second start hands the radio over; it plays with no length, its position moving.
    const ToolResult second = runTool({programPath(), site + "/endless/radio.mp3"}, clientEnvironment(), kTool);
    EXPECT_TRUE(second.status.isSuccess()) << second.status.describe() << "\n" << second.err;
    expectProperty("Metadata", "/endless/radio.mp3");
    EXPECT_EQ(property("Metadata").find("mpris:length"), std::string::npos) << property("Metadata");
    ASSERT_TRUE(waitForTone(m_listener.heardSoFar(), kFirstHz, Millis{8000})) << "the radio was not heard";
    const long long before = position();
    m_listener.listenFor(Millis{1500});
    EXPECT_GT(position(), before + 1000000) << "the radio's position does not move";
    // Past the sound sent once (2 s), it plays on.
    m_listener.listenFor(Millis{1000});
    expectProperty("PlaybackStatus", "'Playing'");
    EXPECT_TRUE(waitForTone(m_listener.heardSoFar(), kFirstHz, Millis{2000})) << "the radio stopped";

    // A live stream has no rest to re-time: one box says so, and it plays on.
    m_session->clickControl(IDC_SLOW_DOWN);
    const MessageBoxSeen live = m_session->waitForMessageBox("Plyra");
    EXPECT_EQ(live.text, "'" + site + "/endless/radio.mp3' is a live stream: it cannot be re-timed.");
    m_session->dismiss(live);
    expectProperty("PlaybackStatus", "'Playing'");

    // One that is not there: the window says why, naming it, and what played is gone.
    const std::string missing = site + "/missing.mp3";
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.OpenUri", {"'" + missing + "'"}).status.isSuccess());
    const MessageBoxSeen box = m_session->waitForMessageBox("Plyra");
    EXPECT_EQ(box.text.rfind("'" + missing + "' cannot be played: ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("Not Found"), std::string::npos) << box.text;
    m_session->dismiss(box);
    EXPECT_EQ(m_session->tracedBoxes().size(), 2u) << m_session->trace();
}

// --help and --version work where there is no display at all.
TEST(DesktopCommandLineTest, HelpAndVersionNeedNoDisplay)
{
    Environment env = Environment::current();
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");
    env.unset("QT_QPA_PLATFORM");
    const ToolResult help = runTool({programPath(), "--help"}, env, BusSessionTest::kTool);
    EXPECT_TRUE(help.status.isSuccess()) << help.status.describe() << help.err;
    EXPECT_NE(help.out.find("[FILE]"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    const ToolResult version = runTool({programPath(), "--version"}, env, BusSessionTest::kTool);
    EXPECT_TRUE(version.status.isSuccess()) << version.status.describe() << version.err;
    EXPECT_EQ(version.out, "plyra 1.0.1\n");
    const ToolResult wrong = runTool({programPath(), "--no-such-option"}, env, BusSessionTest::kTool);
    EXPECT_EQ(wrong.status.code, 1) << wrong.status.describe();
    EXPECT_NE(wrong.err.find("no-such-option"), std::string::npos) << wrong.err;
}

}  // namespace
}  // namespace e2e
