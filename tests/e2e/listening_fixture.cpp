/*
 * Lets tests judge the program by what is heard: it makes sound files with command-line tools,
 * plays them through the window's controls and measures the recording of the sink. Places in time
 * are sample positions on the current monitor's timeline. A test takes one from click(), then
 * passes it to soundWithin() or silenceWithin(), which walk forward in 10 ms blocks and wait for
 * each to be recorded.
 */
#include "tests/e2e/listening_fixture.h"

#include "tests/support/sound_measure.h"

#include "shell/resource.h"

#include <iostream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

constexpr Millis kBlock{10};
constexpr Millis kToolTimeout{20000};

}  // namespace

void ListeningTest::SetUp()
{
    ProgramTest::SetUp();
    listenAgain();
}

void ListeningTest::TearDown()
{
    // The monitor goes first, so recording has ended before the files are kept and the base class
    // tears down.
    m_monitor.reset();
    if (HasFailure()) {
        m_files.keep();
        std::cerr << "fixtures and the monitor's recordings (48 kHz mono s16le) kept in " << m_files.path() << "\n";
    }
    ProgramTest::TearDown();
}

void ListeningTest::listenAgain()
{
    // Without this reset the old monitor would live until the new one is built, and two would
    // record at once. The counter gives each its own file, monitor0.raw, monitor1.raw and so on;
    // positions taken earlier belong to the old recording.
    m_monitor.reset();
    m_monitor =
        std::make_unique<SinkMonitor>(m_files.file("monitor" + std::to_string(m_monitors++) + ".raw"), Millis{10000});
}

void ListeningTest::make(const std::vector<std::string>& argv)
{
    const ToolResult r = runTool(argv, Environment::current(), kToolTimeout);
    if (!r.status.isSuccess()) throw std::runtime_error(argv.front() + " failed: " + r.err);
}

std::string ListeningTest::risingMp3(const std::string& name, int seconds, int fromHz, int toHz)
{
    const std::string wav = m_files.file(name + ".wav");
    const std::string mp3 = m_files.file(name + ".mp3");
    // The pitch changes evenly with time, so it tells the place in the file: 400 to 2000 Hz over
    // 12 s is 1600 Hz at 9 s.
    make({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", std::to_string(seconds), "sine",
          std::to_string(fromHz) + ":" + std::to_string(toHz), "vol", "0.5"});
    make({"lame", "--quiet", wav, mp3});
    return mp3;
}

std::string ListeningTest::speechMp3(const std::string& name, const std::string& text)
{
    const std::string wav = m_files.file(name + ".wav");
    const std::string mp3 = m_files.file(name + ".mp3");
    make({"espeak-ng", "-w", wav, text});
    make({"lame", "--quiet", "-b", "32", "--resample", "22.05", "-m", "m", wav, mp3});
    return mp3;
}

std::string ListeningTest::rawTone(const std::string& name, int seconds)
{
    const std::string pcm = m_files.file(name + ".pcm");
    // Raw samples carry no header, so the player must be told 8 kHz, mono, 16 bit; one second is
    // 16000 bytes.
    make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", pcm, "synth",
          std::to_string(seconds), "sine", "440", "vol", "0.5"});
    return pcm;
}

void ListeningTest::open(const std::string& path)
{
    session().clickControl(IDC_OPEN);
    session().chooseInFileDialog(path);
}

std::size_t ListeningTest::click(int id)
{
    // Taken before the click, so that sound starting during it is not missed.
    const std::size_t at = m_monitor->position();
    session().clickControl(id);
    return at;
}

std::optional<std::size_t> ListeningTest::soundWithin(std::size_t from, Millis within)
{
    const std::size_t step = SinkMonitor::samplesIn(kBlock);
    const std::size_t end = from + SinkMonitor::samplesIn(within);
    for (std::size_t at = from; at < end; at += step) {
        m_monitor->waitFor(at + step);
        // The result is the start of the loud block, so it is exact to 10 ms.
        if (rms(m_monitor->samples(at, at + step)) > kLoudRms) return at;
    }
    return std::nullopt;
}

// Finds where a silence of at least `holds` begins, provided it begins before `within` is over. If
// the last loud block covers 100 to 110 ms and `holds` is 300 ms, the answer is 110 ms, given once
// the block ending at 410 ms is quiet too.
std::optional<std::size_t> ListeningTest::silenceWithin(std::size_t from, Millis within, Millis holds)
{
    const std::size_t step = SinkMonitor::samplesIn(kBlock);
    const std::size_t end = from + SinkMonitor::samplesIn(within);
    const std::size_t hold = SinkMonitor::samplesIn(holds);
    std::size_t silentFrom = from;
    // Runs past `end` by the hold time, so a silence that begins just before the limit can still
    // prove itself.
    for (std::size_t at = from; at < end + hold; at += step) {
        m_monitor->waitFor(at + step);
        if (rms(m_monitor->samples(at, at + step)) > kSilentRms) {
            // Any loud block restarts the count behind it, so a short gap in the sound does not
            // pass for silence.
            silentFrom = at + step;
            if (silentFrom >= end) return std::nullopt;
        } else if (at + step - silentFrom >= hold) {
            return silentFrom;
        }
    }
    return std::nullopt;
}

double ListeningTest::pitchBefore(std::size_t at)
{
    const std::size_t span = SinkMonitor::samplesIn(Millis{100});
    // Near the start of the recording the span is cut short at 0, as the unsigned subtraction
    // would wrap.
    return pitchHz(m_monitor->samples(at > span ? at - span : 0, at), SinkMonitor::kRate);
}

void ListeningTest::pointerAway()
{
    // front() needs at least one background point in the layout.
    session().clickWindowPoint(layout().backgroundPoints().front());
}

bool ListeningTest::looksAsIn(const ScreenImage& reference, int id, Millis within)
{
    const PixelRect rect = screenRectOf(id);
    const auto deadline = Clock::now() + within;
    // Compares at least once, even when `within` is zero. Only the control's own rectangle counts,
    // and a single differing pixel is a mismatch.
    do {
        if (session().screenshot().differingPixels(reference, rect) == 0) return true;
        std::this_thread::sleep_for(Millis{50});
    } while (Clock::now() < deadline);
    return false;
}

}  // namespace e2e
