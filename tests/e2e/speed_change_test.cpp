// The speed change as a user meets it: SD on a 44.1 kHz stereo WAV file plays the result in the
// file's own format (heard on the sound server's monitor at the file's pitch), and a long
// re-timing shows its progress and stops at a click on "C", leaving no partial file.

#include "tests/e2e/program_fixture.h"
#include "tests/support/sink_monitor.h"
#include "tests/support/sound_measure.h"
#include "tests/support/work_dir.h"

#include "shell/resource.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace e2e {
namespace {

constexpr double kToneHz = 440.0;
constexpr double kLoudRms = 0.02;

class SpeedChangeTest : public ProgramTest {
protected:
    void open(const std::string& path)
    {
        session().clickControl(IDC_OPEN);
        session().chooseInFileDialog(path);
    }

    // Waits until the program's trace holds `text`, at most `within`.
    bool traced(const std::string& text, Millis within)
    {
        const auto deadline = Clock::now() + within;
        while (session().trace().find(text) == std::string::npos) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(Millis{5});
        }
        return true;
    }

    void TearDown() override
    {
        if (HasFailure()) {
            m_files.keep();
            std::cerr << "fixtures and the monitor's recording (48 kHz mono s16le) kept in " << m_files.path() << "\n";
        }
        ProgramTest::TearDown();
    }

    WorkDir m_files{"plyra-e2e-speed"};
};

TEST_F(SpeedChangeTest, SlowDownOnAStereoWavFilePlaysInItsOwnFormat)
{
    const std::string wav = m_files.file("tone.wav");
    const ToolResult sox = runTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine",
                                    std::to_string(int(kToneHz)), "vol", "0.5"},
                                   Environment::current(), Millis{20000});
    ASSERT_TRUE(sox.status.isSuccess()) << sox.err;
    SinkMonitor monitor(m_files.file("monitor.raw"), Millis{15000});
    open(wav);
    ASSERT_TRUE(traced("media: opened", Millis{10000})) << session().trace();
    const std::size_t clicked = monitor.position();
    session().clickControl(IDC_SLOW_DOWN);
    ASSERT_TRUE(traced("speed change done", Millis{10000})) << session().trace();

    // Played as 8 kHz mono it would be a low rumble, as 44.1 kHz mono an octave down.
    const std::size_t step = SinkMonitor::samplesIn(Millis{10});
    std::size_t at = clicked;
    const std::size_t end = clicked + SinkMonitor::samplesIn(Millis{5000});
    for (; at < end; at += step) {
        monitor.waitFor(at + step);
        if (rms(monitor.samples(at, at + step)) > kLoudRms) break;
    }
    ASSERT_LT(at, end) << "nothing was heard after SD";
    // The median of five 100 ms pieces: a gap that a busy machine tears into the playback spoils
    // one piece, not the figure.
    const std::size_t from = at + SinkMonitor::samplesIn(Millis{200});
    const std::size_t piece = SinkMonitor::samplesIn(Millis{100});
    monitor.waitFor(from + 5 * piece);
    std::vector<double> pitches;
    for (std::size_t i = 0; i < 5; ++i)
        pitches.push_back(pitchHz(monitor.samples(from + i * piece, from + (i + 1) * piece), SinkMonitor::kRate));
    std::sort(pitches.begin(), pitches.end());
    EXPECT_NEAR(pitches[2], kToneHz, 0.03 * kToneHz) << pitches[0] << " … " << pitches[4] << " Hz";
    EXPECT_TRUE(std::filesystem::exists(wav + "x2.pcm"));
    session().clickControl(IDC_CLOSE);
}

TEST_F(SpeedChangeTest, CDuringALongRetimingCancelsItAndRemovesThePartialFile)
{
    // 100 million samples: the re-timing takes seconds even on a fast machine, far longer than
    // the click takes to arrive.
    const std::string pcm = m_files.file("long.pcm");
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
