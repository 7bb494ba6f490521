// What the bus says of the level and the position is what is heard, on every path: raw PCM, a
// take opened, a medium. Driven with gdbus, as any client of the session bus would.

#include "tests/e2e/bus_fixture.h"
#include "tests/e2e/take_fixture.h"
#include "tests/support/eventually.h"

#include "shell/resource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>

namespace e2e {
namespace {

class DesktopPositionTest : public BusSessionTest {
protected:
    // Makes a fixture with sox (its arguments after "sox"); throws when it fails.
    std::string sox(const std::string& name, std::vector<std::string> args)
    {
        const std::string out = m_files.file(name);
        for (std::string& a : args)
            if (a == "OUT") a = out;
        args.insert(args.begin(), "sox");
        const ToolResult r = runTool(args, Environment::current(), kTool);
        if (!r.status.isSuccess()) throw std::runtime_error("sox failed: " + r.err);
        return out;
    }
    // Raw 16-bit mono at 8 kHz (the format fields as they start): a tone of `seconds` at half of
    // full scale.
    std::string rawTone(const std::string& name, int seconds, const std::string& synth = "sine 440")
    {
        std::vector<std::string> args{"-n",
                                      "-r",
                                      "8000",
                                      "-c",
                                      "1",
                                      "-b",
                                      "16",
                                      "-e",
                                      "signed-integer",
                                      "-t",
                                      "raw",
                                      "OUT",
                                      "synth",
                                      std::to_string(seconds)};
        std::istringstream words(synth);
        for (std::string w; words >> w;)
            args.push_back(w);
        args.insert(args.end(), {"vol", "0.5"});
        return sox(name + ".pcm", args);
    }

    // The number a property's printed value holds ("(<int64 1234>,)", "(<0.5>,)").
    double number(const std::string& name)
    {
        const std::string value = property(name);
        static const std::regex numberIn("(-?[0-9]+(\\.[0-9]+)?)");
        std::smatch m;
        const std::string rest = value.substr(
            std::min(value.find("int64") == std::string::npos ? 0 : value.find("int64") + 5, value.size()));
        if (!std::regex_search(rest, m, numberIn)) {
            ADD_FAILURE() << name << " is " << value;
            return -1;
        }
        return std::strtod(m.str(1).c_str(), nullptr);
    }
    double positionS() { return number("Position") / 1e6; }

    // The level heard over `span` from now on.
    double levelNow(Millis span = Millis{300})
    {
        const std::size_t from = m_listener.heardSoFar();
        m_listener.listenFor(span);
        return m_listener.levelOf(from, m_listener.heardSoFar());
    }

    ToolResult setVolume(double volume)
    {
        return gdbusCall("org.freedesktop.DBus.Properties.Set",
                         {kPlayer, "Volume", "<" + std::to_string(volume) + ">"});
    }
};

// A raw PCM file opened first plays at the level the window and the bus show, and a level set
// on the bus is the level heard.
TEST_F(DesktopPositionTest, RawPcmOpenedFirstIsHeardAtTheLevelTheBusShowsAndSets)
{
    startProgram({rawTone("tone", 10)});
    ASSERT_TRUE(m_listener.soundWithin(m_start, Millis{5000})) << "the raw file was not heard";
    m_listener.listenFor(Millis{300});
    EXPECT_NEAR(number("Volume"), 0.5, 1e-9);
    // The tone is at half of full scale: its RMS is 0.354 at full level.
    EXPECT_NEAR(levelNow(), 0.5 * 0.354, 0.04) << "not heard at the level shown";
    ASSERT_TRUE(setVolume(1.0).status.isSuccess());
    m_listener.listenFor(Millis{500});
    EXPECT_NEAR(levelNow(), 0.354, 0.06);
    EXPECT_NEAR(number("Volume"), 1.0, 1e-9);
    ASSERT_TRUE(setVolume(0.0).status.isSuccess());
    EXPECT_TRUE(m_listener.silenceWithin(m_listener.heardSoFar(), Millis{800}, Millis{300})) << "heard at Volume 0";
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << m_session->trace();
}

// The bus seeks raw PCM to the millisecond (SetPosition, Seek), its Position is the sound's,
// and a Pause keeps the position where the sound stopped, asked for only after the pause. The
// file is a rising tone, so the pitch heard tells where the sound is: sox sweeps it from 300 Hz
// to 2300 Hz in 8 s exponentially.
TEST_F(DesktopPositionTest, TheBusSeeksRawPcmAndAPauseKeepsWhereTheSoundStopped)
{
    const double rise = std::log(2300.0 / 300.0) / 8.0;
    const auto secondOf = [&](double hz) { return std::log(hz / 300.0) / rise; };
    const auto pitchAt = [&](double second) { return 300.0 * std::exp(rise * second); };
    startProgram({rawTone("rising", 8, "sine 300-2300")});
    ASSERT_TRUE(m_listener.soundWithin(m_start, Millis{5000})) << "the raw file was not heard";
    EXPECT_NE(property("CanSeek").find("true"), std::string::npos);
    const std::string metadata = property("Metadata");
    std::smatch track;
    ASSERT_TRUE(std::regex_search(metadata, track, std::regex("/org/mpris/MediaPlayer2/Track/[0-9]+"))) << metadata;

    std::size_t at = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.SetPosition", {track.str(), "4500000"}).status.isSuccess());
    const auto moved = m_listener.toneWithin(at, pitchAt(4.6), 40, Millis{1500});
    EXPECT_TRUE(moved) << "SetPosition 4.5 s was not heard there";
    const double position = positionS();
    EXPECT_GT(position, 4.5);
    EXPECT_LT(position, 5.5);

    m_listener.listenFor(Millis{450});
    at = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.Pause").status.isSuccess());
    const auto silence = m_listener.silenceWithin(at, Millis{1500}, Millis{300});
    ASSERT_TRUE(silence) << "still heard after Pause";
    const double stoppedAt = secondOf(m_listener.pitchBefore(*silence)) + 0.05;  // the end of the last 100 ms
    m_listener.listenFor(Millis{1200});                                          // a tick or two while held
    EXPECT_NEAR(positionS(), stoppedAt, 0.12) << "the position is not where the sound stopped";

    // Seek is relative: a second on from there, heard when Play resumes.
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.Seek", {"1000000"}).status.isSuccess());
    EXPECT_NEAR(positionS(), stoppedAt + 1.0, 0.12);
    at = m_listener.heardSoFar();
    ASSERT_TRUE(gdbusCall("org.mpris.MediaPlayer2.Player.Play").status.isSuccess());
    const auto resumed = m_listener.soundWithin(at, Millis{1500});
    ASSERT_TRUE(resumed) << "Play did not resume";
    m_listener.listenUntil(*resumed + m_listener.samplesIn(Millis{150}));
    EXPECT_NEAR(secondOf(m_listener.pitchBefore(*resumed + m_listener.samplesIn(Millis{150}))), stoppedAt + 1.1, 0.15);
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << m_session->trace();
}

// A take opened after a raw file has its length on the bus as soon as it is opened; and Stop
// then Play starts it from 0, which is all that a Seeked may say.
TEST_F(DesktopPositionTest, AnOpenedTakeHasItsLengthAtOnceAndStopThenPlaySaysZero)
{
    const std::string raw = rawTone("tone", 2);
    startProgram({raw});
    ASSERT_TRUE(m_listener.soundWithin(m_start, Millis{5000})) << "the raw file was not heard";
    const std::string take = raw + "rec.pcm";
    m_session->clickControl(IDC_REC);
    ASSERT_TRUE(testsupport::eventually([&] { return sizeOf(take) >= kHeaderBytes + kBytesPerSecond; }, Millis{10000},
                                        Millis{20}));
    m_session->clickControl(IDC_REC);   // Stop: the take waits for the next Open
    m_session->clickControl(IDC_OPEN);  // which opens it, and plays nothing (Auto is off)
    std::string metadata;
    EXPECT_TRUE(
        testsupport::eventually([&] { return (metadata = property("Metadata")).find("rec.pcm") != std::string::npos; },
                                Millis{2000}, Millis{50}));
    std::smatch length;
    ASSERT_TRUE(std::regex_search(metadata, length, std::regex("'mpris:length': <int64 ([0-9]+)>")))
        << "the opened take has no length: " << metadata;
    const double seconds = double(sizeOf(take) - kHeaderBytes) / kBytesPerSecond;
    EXPECT_NEAR(std::strtod(length.str(1).c_str(), nullptr) / 1e6, seconds, 0.001);
    EXPECT_NE(property("PlaybackStatus").find("Stopped"), std::string::npos);

    ASSERT_NO_FATAL_FAILURE(watchSignals());
    for (const char* call : {"Play", "Stop", "Play"}) {
        ASSERT_TRUE(gdbusCall(std::string("org.mpris.MediaPlayer2.Player.") + call).status.isSuccess());
        m_listener.listenFor(Millis{500});
    }
    EXPECT_NE(property("PlaybackStatus").find("Playing"), std::string::npos);
    EXPECT_LT(positionS(), 0.7) << "Stop then Play did not start from 0";
    const std::string seen = signals();
    static const std::regex seeked("Seeked \\(int64 ([0-9]+)");
    for (auto it = std::sregex_iterator(seen.begin(), seen.end(), seeked); it != std::sregex_iterator(); ++it)
        EXPECT_LT(std::strtoll((*it).str(1).c_str(), nullptr, 10), 50000) << "a Seeked after Stop then Play: " << seen;
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << m_session->trace();
}

}  // namespace
}  // namespace e2e
