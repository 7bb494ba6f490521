// The speed change as a user meets it: SD on a 44.1 kHz stereo WAV file plays the result in the
// file's own format (heard on the sound server's monitor at the file's pitch), and a long
// re-timing shows its progress and stops at a click on "C", leaving no partial file.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace e2e {
namespace {

constexpr double kToneHz = 440.0;

class SpeedChangeTest : public ListeningTest {
protected:
    // Waits until the program's trace holds `text`, at most `within`.
    bool traced(const std::string& text, Millis within)
    {
        return eventually([&] { return session().trace().find(text) != std::string::npos; }, within, Millis{5});
    }
};

TEST_F(SpeedChangeTest, SlowDownOnAStereoWavFilePlaysInItsOwnFormat)
{
    const std::string wav = file("tone.wav");
    make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", std::to_string(int(kToneHz)),
          "vol", "0.5"});
    open(wav);
    ASSERT_TRUE(traced("media: opened", Millis{10000})) << session().trace();
    const std::size_t clicked = heardSoFar();
    session().clickControl(IDC_SLOW_DOWN);
    ASSERT_TRUE(traced("speed change done", Millis{10000})) << session().trace();

    // Played as 8 kHz mono it would be a low rumble, as 44.1 kHz mono an octave down.
    const auto at = soundWithin(clicked, Millis{5000});
    ASSERT_TRUE(at) << "nothing was heard after SD";
    // The median of five 100 ms pieces: a gap that a busy machine tears into the playback spoils
    // one piece, not the figure.
    const std::vector<double> pitches = loudPitches(*at + samplesIn(Millis{200}), Millis{100}, 5);
    ASSERT_FALSE(pitches.empty()) << "the sound stopped within 200 ms";
    EXPECT_NEAR(median(pitches), kToneHz, 0.03 * kToneHz) << pitches.front() << " … " << pitches.back() << " Hz";
    EXPECT_TRUE(std::filesystem::exists(wav + "x2.pcm"));
    session().clickControl(IDC_CLOSE);
}

TEST_F(SpeedChangeTest, CDuringALongRetimingCancelsItAndRemovesThePartialFile)
{
    // 100 million samples: the re-timing takes seconds even on a fast machine, far longer than
    // the click takes to arrive.
    const std::string pcm = file("long.pcm");
    {
        std::vector<std::int16_t> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = std::int16_t(8000.0 * std::sin(double(i) * 0.05));
        std::ofstream out(pcm, std::ios::binary);
        for (int n = 0; n < 100; ++n)
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size() * 2));
    }
    open(pcm);
    // The window takes the file once the dialog's answer is handled, which a slow build may not
    // have done by the first click: until the progress shows, SI is clicked again (a second SI
    // while one runs is ignored).
    bool started = false;
    for (int i = 0; i < 10 && !started; ++i) {
        session().clickControl(IDC_SPEED_UP);
        started = traced("speed change: TIME 1%", Millis{1000});
    }
    ASSERT_TRUE(started) << session().trace();
    session().clickControl(IDC_CLOSE);
    ASSERT_TRUE(traced("speed change cancelled", Millis{10000}))
        << (session().trace().find("speed change done") != std::string::npos ? "it ran to its end before C\n" : "")
        << session().trace();
    EXPECT_FALSE(std::filesystem::exists(pcm + "x2.pcm"));
    EXPECT_TRUE(session().isRunning());
}

}  // namespace
}  // namespace e2e
