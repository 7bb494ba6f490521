// The live tempo as a user and a desktop change it: ] and [ on the keyboard, Backspace, and the
// Rate of the media-player interface on the session bus (driven with gdbus). A steady 440 Hz tone
// must stay at 440 Hz at every rate, while its position (the bus's Position, in the medium's own
// time) runs as many times as fast as the wall clock. Raw PCM keeps its tempo and says so.

#include "tests/e2e/bus_fixture.h"

#include "shell/resource.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <thread>

namespace e2e {
namespace {

constexpr double kToneHz = 440;
constexpr double kPitchToleranceHz = 5;
constexpr double kSpeedTolerance = 0.05;  // over 4 s: 200 ms of the position
constexpr Millis kMeasure{4000};

class LiveTempoTest : public BusSessionTest {
protected:
    std::string toneMp3(int seconds)
    {
        const std::string wav = m_files.file("tone.wav");
        const std::string mp3 = m_files.file("tone.mp3");
        for (const std::vector<std::string>& argv :
             {std::vector<std::string>{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth",
                                       std::to_string(seconds), "sine", "440", "vol", "0.5"},
              std::vector<std::string>{"lame", "--quiet", wav, mp3}}) {
            const ToolResult r = runTool(argv, Environment::current(), kTool);
            if (!r.status.isSuccess()) throw std::runtime_error(argv.front() + " failed: " + r.err);
        }
        return mp3;
    }

    void setRate(const std::string& value)
    {
        const ToolResult r = gdbusCall("org.freedesktop.DBus.Properties.Set", {kPlayer, "Rate", "<" + value + ">"});
        ASSERT_TRUE(r.status.isSuccess()) << "Set Rate " << value << ": " << r.err;
    }

    // The bus's Position in ms, and when it was read: the middle of the call.
    struct Reading {
        double positionMs = 0;
        Clock::time_point at;
    };
    Reading position()
    {
        const auto before = Clock::now();
        const std::string out = property("Position");  // "(<int64 12345678>,)"
        const auto after = Clock::now();
        const std::size_t digits = out.find_first_of("0123456789", out.find("int64") + 5);
        if (digits == std::string::npos) throw std::runtime_error("no position in " + out);
        return Reading{std::stod(out.substr(digits)) / 1000.0, before + (after - before) / 2};
    }

    // Over `kMeasure` of the wall clock: how many times as fast as it the position ran, and the
    // pitch heard in that time (the median of 200 ms pieces).
    struct Heard {
        double speed = 0;
        double pitchHz = 0;
    };
    Heard measure()
    {
        const std::size_t from = m_listener.heardSoFar();
        const Reading first = position();
        std::this_thread::sleep_until(first.at + kMeasure);
        const Reading last = position();
        const double wallMs = std::chrono::duration<double, std::milli>(last.at - first.at).count();
        const int pieces = static_cast<int>(kMeasure / Millis{200});
        const double pitch = Listener::median(m_listener.loudPitches(from, Millis{200}, pieces));
        return Heard{(last.positionMs - first.positionMs) / wallMs, pitch};
    }

    void expectHeard(double rate, const std::string& what)
    {
        const Heard heard = measure();
        std::cout << what << ": the position ran " << heard.speed << " x as fast as the wall clock, heard at "
                  << heard.pitchHz << " Hz\n";
        EXPECT_NEAR(heard.speed, rate, kSpeedTolerance) << what << ": the position ran " << heard.speed << " x as fast";
        EXPECT_NEAR(heard.pitchHz, kToneHz, kPitchToleranceHz) << what << ": heard at " << heard.pitchHz << " Hz";
    }
};

TEST_F(LiveTempoTest, KeysAndTheBusChangeTheTempoWithThePitchKept)
{
    startProgram({toneMp3(40)});
    ASSERT_TRUE(m_listener.toneWithin(m_start, kToneHz, 20, Millis{5000})) << "the tone was not heard";
    ASSERT_NO_FATAL_FAILURE(watchSignals());

    m_session->key("bracketright");
    m_session->key("bracketright");
    m_session->waitForTraced("tempo: x1.21");
    m_listener.listenFor(Millis{400});  // what the sink held at the old rate has been heard
    expectHeard(1.21, "] twice");
    EXPECT_NE(property("Rate").find("1.21"), std::string::npos);
    EXPECT_TRUE(signalled("'Rate': <1.21>")) << "no PropertiesChanged for the keys' rate";

    m_session->key("BackSpace");
    m_session->waitForTraced("tempo: x1.00");
    m_listener.listenFor(Millis{400});
    expectHeard(1.0, "Backspace");

    setRate("0.75");
    m_session->waitForTraced("tempo: x0.75");
    EXPECT_TRUE(signalled("'Rate': <0.75>")) << "no PropertiesChanged for Set Rate";
    EXPECT_NE(property("Rate").find("0.75"), std::string::npos);
    m_listener.listenFor(Millis{400});
    expectHeard(0.75, "Set Rate 0.75");

    setRate("0.0");
    EXPECT_TRUE(signalled("'PlaybackStatus': <'Paused'>"));
    EXPECT_TRUE(m_listener.silenceWithin(m_listener.heardSoFar(), Millis{800}, Millis{400})) << "Rate 0 did not pause";
    EXPECT_NE(property("Rate").find("0.75"), std::string::npos) << "Rate 0 pauses; the rate stays";

    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << "a key showed a box";
}

class RawPcmTempoTest : public ListeningTest {
protected:
    // Whether control `id` looks other than in `reference` within `within` (polling screenshots).
    bool changesFrom(const ScreenImage& reference, int id, Millis within)
    {
        return eventually([&] { return session().screenshot().differingPixels(reference, screenRectOf(id)) > 0; },
                          within, Millis{50});
    }
};

TEST_F(RawPcmTempoTest, RawPcmKeepsItsTempoAndTheTitleSaysSo)
{
    open(rawTone("tone", 12));  // 1 channel, 16 bits, 8 kHz: the fields as they start
    const auto sound = soundWithin(click(IDC_PLAY), kFirstSoundWithin);
    ASSERT_TRUE(sound) << "no sound after Play";
    pointerAway();
    listenFor(Millis{300});
    const ScreenImage before = session().screenshot();
    const double pitchBeforeKey = median(loudPitches(heardSoFar() - samplesIn(Millis{1000}), Millis{200}, 5));

    const std::size_t pressed = heardSoFar();
    session().key("bracketleft");
    session().waitForTraced("tempo: x1.00");
    EXPECT_TRUE(changesFrom(before, IDC_TITLE, Millis{1000})) << "the title does not show the rate";
    // The notice goes after 2 s and the title is what it was.
    EXPECT_TRUE(looksAsIn(before, IDC_TITLE, Millis{3500})) << "the title stays changed";

    // Nothing heard changed: the same pitch, and no gap since the key.
    const double pitchAfterKey = median(loudPitches(pressed, Millis{200}, 10));
    EXPECT_NEAR(pitchBeforeKey, 440, 5);
    EXPECT_NEAR(pitchAfterKey, pitchBeforeKey, 2);
    EXPECT_FALSE(silenceWithin(pressed, Millis{2000}, Millis{50})) << "the sound stopped after [";
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

}  // namespace
}  // namespace e2e
