// The live tempo and pitch as a user and a desktop change them, on an MP3 (the media window) and
// on a raw PCM file (the wave-out player): ] and } on the keyboard, Backspace, and the Rate of the
// media-player interface on the session bus (driven with gdbus). A steady 440 Hz tone must stay
// at 440 Hz at every rate and move by the semitones asked for at the same pace, never silent,
// while its position (the bus's Position, in the file's own time) runs as many times as fast as
// the wall clock.

#include "tests/e2e/bus_fixture.h"

#include "shell/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace e2e {
namespace {

constexpr double kToneHz = 440;
constexpr double kFifthHz = 659.255;  // seven semitones up
constexpr double kPitchToleranceHz = 2;
constexpr double kFifthToleranceHz = 1;
constexpr Millis kMeasure{3000};
// What the sink holds at the old rate is dropped with the change; this much of the monitor's
// timeline lets the new rate settle in before it is measured.
constexpr Millis kSettle{300};

enum class Medium { mp3, raw };

class LiveTempoTest : public BusSessionTest, public ::testing::WithParamInterface<Medium> {
protected:
    // `seconds` of the tone: an MP3 at 44.1 kHz, or raw 16-bit mono PCM at 8 kHz, the format
    // the window's fields start with.
    std::string tone(int seconds)
    {
        const std::string wav = m_files.file("tone.wav");
        const std::string mp3 = m_files.file("tone.mp3");
        const std::string pcm = m_files.file("tone.pcm");
        const std::vector<std::vector<std::string>> steps =
            GetParam() == Medium::mp3
                ? std::vector<std::vector<std::string>>{{"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav,
                                                         "synth", std::to_string(seconds), "sine", "440", "vol", "0.5"},
                                                        {"lame", "--quiet", wav, mp3}}
                : std::vector<std::vector<std::string>>{{"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e",
                                                         "signed-integer", "-t", "raw", pcm, "synth",
                                                         std::to_string(seconds), "sine", "440", "vol", "0.5"}};
        for (const std::vector<std::string>& argv : steps) {
            const ToolResult r = runTool(argv, Environment::current(), kTool);
            if (!r.status.isSuccess()) throw std::runtime_error(argv.front() + " failed: " + r.err);
        }
        return GetParam() == Medium::mp3 ? mp3 : pcm;
    }

    // Presses the loop key and waits for its `count`-th notice (the title's text holds the
    // position, so the trace line is not known in advance).
    void pressLoopKey(std::size_t count)
    {
        m_session->key("backslash");
        const auto notices = [&] {
            const std::string trace = m_session->trace();
            std::size_t n = 0;
            for (std::size_t at = trace.find("plyra.trace: loop: "); at != std::string::npos;
                 at = trace.find("plyra.trace: loop: ", at + 1))
                ++n;
            return n;
        };
        // Listening on while it waits: the monitor keeps what is heard meanwhile.
        ASSERT_TRUE(eventually(
            [&] {
                if (notices() >= count) return true;
                m_listener.listenFor(Millis{20});
                return false;
            },
            Millis{5000}, Millis{0}))
            << "no notice of the loop key " << count << ":\n"
            << m_session->trace();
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

    // Over `span` of the wall clock: how many times as fast as it the position ran (the slope
    // of a line through a reading every 200 ms: a position that moves in steps of the device's
    // writes is read fairly over a few of them), the pitch heard in that time (the median of
    // 200 ms pieces), and whether the sound fell silent.
    struct Heard {
        double speed = 0;
        double pitchHz = 0;
        bool silent = false;
    };
    Heard measure(Millis span)
    {
        const std::size_t from = m_listener.heardSoFar();
        std::vector<Reading> readings{position()};
        const Clock::time_point start = readings.front().at;
        for (Clock::time_point next = start + Millis{200}; next <= start + span; next += Millis{200}) {
            std::this_thread::sleep_until(next);
            readings.push_back(position());
        }
        double sumT = 0, sumP = 0, sumTT = 0, sumTP = 0;
        for (const Reading& r : readings) {
            const double t = std::chrono::duration<double, std::milli>(r.at - start).count();
            sumT += t;
            sumP += r.positionMs;
            sumTT += t * t;
            sumTP += t * r.positionMs;
        }
        const double n = static_cast<double>(readings.size());
        const double speed = (n * sumTP - sumT * sumP) / (n * sumTT - sumT * sumT);
        const int pieces = static_cast<int>(span / Millis{200});
        const double pitch = Listener::median(m_listener.loudPitches(from, Millis{200}, pieces));
        const bool silent = m_listener.silenceWithin(from, span - Millis{100}, Millis{50}).has_value();
        return Heard{speed, pitch, silent};
    }

    // Once the title's notice says `traced`: the position runs `rate` times as fast, within
    // `tolerance` of it, and the tone is heard at `hz` (within `hzTolerance`), never silent.
    void expectHeard(const std::string& traced, double rate, double tolerance, const std::string& what,
                     double hz = kToneHz, double hzTolerance = kPitchToleranceHz)
    {
        m_session->waitForTraced(traced);
        m_listener.listenFor(kSettle);
        const Heard heard = measure(kMeasure);
        std::cout << what << ": the position ran " << heard.speed << " x as fast as the wall clock, heard at "
                  << heard.pitchHz << " Hz\n";
        EXPECT_NEAR(heard.speed, rate, tolerance) << what << ": the position ran " << heard.speed << " x as fast";
        EXPECT_NEAR(heard.pitchHz, hz, hzTolerance) << what << ": heard at " << heard.pitchHz << " Hz";
        EXPECT_FALSE(heard.silent) << what << ": the sound fell silent";
    }
};

TEST_P(LiveTempoTest, KeysAndTheBusChangeTheTempoWithThePitchKept)
{
    startProgram({tone(60)});
    ASSERT_TRUE(m_listener.toneWithin(m_start, kToneHz, 20, Millis{5000})) << "the tone was not heard";
    ASSERT_NO_FATAL_FAILURE(watchSignals());

    for (int i = 0; i < 3; ++i)
        m_session->key("bracketright");
    expectHeard("tempo: x1.33", 1.33, 0.05, "] three times");
    EXPECT_NE(property("Rate").find("1.33"), std::string::npos);
    EXPECT_TRUE(signalled("'Rate': <1.33")) << "no PropertiesChanged for the keys' rate";  // 1.3300000000000001

    m_session->key("BackSpace");
    expectHeard("tempo: x1.00", 1.0, 0.05, "Backspace");

    for (int i = 0; i < 7; ++i)
        m_session->key("braceright");
    expectHeard("pitch: pitch +7", 1.0, 0.05, "} seven times", kFifthHz, kFifthToleranceHz);
    m_session->key("BackSpace");
    expectHeard("pitch: x1.00 pitch 0", 1.0, 0.05, "Backspace after the pitch");

    setRate("0.25");
    EXPECT_TRUE(signalled("'Rate': <0.25>")) << "no PropertiesChanged for Set Rate";
    expectHeard("tempo: x0.25", 0.25, 0.25 * 0.05, "Set Rate 0.25");
    setRate("4.0");
    expectHeard("tempo: x4.00", 4.0, 4.0 * 0.05, "Set Rate 4.0");
    EXPECT_NE(property("MaximumRate").find("4.0"), std::string::npos);
    EXPECT_NE(property("MinimumRate").find("0.25"), std::string::npos);

    setRate("0.0");
    EXPECT_TRUE(signalled("'PlaybackStatus': <'Paused'>"));
    EXPECT_TRUE(m_listener.silenceWithin(m_listener.heardSoFar(), Millis{800}, Millis{400})) << "Rate 0 did not pause";
    EXPECT_NE(property("Rate").find("4.0"), std::string::npos) << "Rate 0 pauses; the rate stays";

    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << "a key showed a box";
}

TEST_P(LiveTempoTest, TheLoopKeyPlaysTheStretchBetweenItsMarksAgainAndAgain)
{
    startProgram({tone(30)});
    ASSERT_TRUE(m_listener.toneWithin(m_start, kToneHz, 20, Millis{5000})) << "the tone was not heard";
    m_session->key("bracketright");  // at a tempo, as one practises
    m_session->waitForTraced("tempo: x1.10");
    const double fromMs = position().positionMs;
    pressLoopKey(1);
    m_listener.listenFor(Millis{1500});
    const double toMs = position().positionMs;
    pressLoopKey(2);
    ASSERT_GT(toMs - fromMs, 1200);
    // Round and round: the position stays between the marks (give or take a device write), and
    // the tone goes on without a gap.
    const std::size_t from = m_listener.heardSoFar();
    double lowest = toMs, highest = fromMs;
    for (int i = 0; i < 20; ++i) {
        m_listener.listenFor(Millis{200});
        const double at = position().positionMs;
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
    }
    EXPECT_GT(lowest, fromMs - 300);
    EXPECT_LT(highest, toMs + 300);
    EXPECT_LT(lowest, fromMs + 600) << "the loop did not come round to its start";
    EXPECT_FALSE(m_listener.silenceWithin(from, Millis{3900}, Millis{50})) << "a gap in the loop";
    EXPECT_NEAR(Listener::median(m_listener.loudPitches(from, Millis{200}, 20)), kToneHz, kPitchToleranceHz);

    pressLoopKey(3);
    ASSERT_NE(m_session->trace().find("loop: loop off"), std::string::npos);
    m_listener.listenFor(Millis{2500});
    EXPECT_GT(position().positionMs, toMs + 1000) << "cleared, the loop still held the sound";
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{});
}

INSTANTIATE_TEST_SUITE_P(Media, LiveTempoTest, ::testing::Values(Medium::mp3, Medium::raw),
                         [](const ::testing::TestParamInfo<Medium>& info) {
                             return info.param == Medium::mp3 ? "Mp3" : "RawPcm";
                         });

}  // namespace
}  // namespace e2e
