/*
 * Measures what the program plays by reading the sink monitor's recording in short blocks, and
 * makes the sound files that tests open. Positions are sample counts on the current monitor's
 * timeline: a test marks one, acts, and passes the mark to a search, which waits for each block to
 * be heard before judging its level or pitch. A search therefore takes real time, up to its limit
 * when nothing matches. The fixture starts a monitor in SetUp and drops it in TearDown; measuring
 * without one throws.
 */
#include "tests/e2e/listening_fixture.h"

#include "tests/support/sound_measure.h"

#include "shell/resource.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

constexpr Millis kToolTimeout{20000};
constexpr Millis kPitchSpan{100};

}  // namespace

void Listener::listen(const std::string& rawPath)
{
    // The old monitor is destroyed before the new one is built, so two never record at once. If
    // the construction throws, none is left.
    m_monitor.reset();
    m_monitor = std::make_unique<SinkMonitor>(rawPath, Millis{10000});
}

SinkMonitor& Listener::monitor() const
{
    if (!m_monitor) throw std::logic_error("nothing is listening to the sink's monitor");
    return *m_monitor;
}

std::optional<std::size_t> Listener::soundWithin(std::size_t from, Millis within)
{
    const std::size_t step = samplesIn(kBlock);
    const std::size_t end = from + samplesIn(within);
    // The result is the start of a block, so it is exact to 10 ms. The last block starts before
    // `end` but may reach past it.
    for (std::size_t at = from; at < end; at += step) {
        listenUntil(at + step);
        if (rms(monitor().samples(at, at + step)) > kLoudRms) return at;
    }
    return std::nullopt;
}

double Listener::levelOf(std::size_t from, std::size_t to)
{
    listenUntil(to);
    return rms(monitor().samples(from, to));
}

std::optional<std::size_t> Listener::toneWithin(std::size_t from, double hz, double toleranceHz, Millis within)
{
    const std::size_t step = samplesIn(Millis{20});
    const std::size_t span = samplesIn(kPitchSpan);
    const std::size_t end = from + samplesIn(within);
    // Spans overlap: each starts 20 ms after the last and shares 80 ms with it. Loudness is tested
    // first, so a quiet span's pitch is never taken.
    for (std::size_t at = from; at < end; at += step) {
        listenUntil(at + span);
        const Samples block = monitor().samples(at, at + span);
        if (rms(block) > kLoudRms && std::abs(pitchHz(block, SinkMonitor::kRate) - hz) < toleranceHz) return at;
    }
    return std::nullopt;
}

std::optional<std::size_t> Listener::silenceWithin(std::size_t from, Millis within, Millis holds)
{
    const std::size_t step = samplesIn(kBlock);
    const std::size_t end = from + samplesIn(within);
    const std::size_t hold = samplesIn(holds);
    std::size_t silentFrom = from;
    // The loop runs `hold` past `end` because silence that begins just before `end` still needs
    // time to prove itself. With a hold of 400 ms, a last loud block at 490 to 500 ms gives 500,
    // returned once the block ending at 900 ms is quiet too.
    for (std::size_t at = from; at < end + hold; at += step) {
        listenUntil(at + step);
        if (rms(monitor().samples(at, at + step)) > kSilentRms) {
            silentFrom = at + step;
            // Silence could now begin only at or after the limit, so waiting on is pointless.
            if (silentFrom >= end) return std::nullopt;
        } else if (at + step - silentFrom >= hold) {
            return silentFrom;
        }
    }
    return std::nullopt;
}

double Listener::pitchBefore(std::size_t at)
{
    const std::size_t span = samplesIn(kPitchSpan);
    listenUntil(at);
    // Positions are unsigned: without the test, an `at` below 100 ms would wrap around instead of
    // starting at 0.
    return pitchHz(monitor().samples(at > span ? at - span : 0, at), SinkMonitor::kRate);
}

std::vector<double> Listener::loudPitches(std::size_t from, Millis piece, int count)
{
    const std::size_t size = samplesIn(piece);
    const std::size_t pieces = static_cast<std::size_t>(count);
    listenUntil(from + pieces * size);
    std::vector<double> pitches;
    for (std::size_t i = 0; i < pieces; ++i) {
        const Samples b = monitor().samples(from + i * size, from + (i + 1) * size);
        // Quiet pieces are dropped, so the result can be shorter than `count`, or empty.
        if (rms(b) > kLoudRms) pitches.push_back(pitchHz(b, SinkMonitor::kRate));
    }
    std::sort(pitches.begin(), pitches.end());
    return pitches;
}

double Listener::median(const std::vector<double>& sorted)
{
    // With an even number this is the upper of the two middle values: index 5 of 10.
    return sorted.empty() ? 0 : sorted[sorted.size() / 2];
}

void ListeningTest::SetUp()
{
    ProgramTest::SetUp();
    listenAgain();
}

void ListeningTest::TearDown()
{
    stopListening();
    if (HasFailure()) {
        m_files.keep();
        std::cerr << "fixtures and the monitor's recordings (48 kHz mono s16le) kept in " << m_files.path() << "\n";
    }
    ProgramTest::TearDown();
}

void ListeningTest::listenAgain()
{
    // The counter gives each recording its own name, so a restart does not overwrite the earlier
    // one. Marks taken before this call do not fit the new timeline.
    listen(m_files.file("monitor" + std::to_string(m_monitors++) + ".raw"));
}

void ListeningTest::make(const std::vector<std::string>& argv)
{
    const ToolResult r = runTool(argv, Environment::current(), kToolTimeout);
    if (!r.status.isSuccess()) throw std::runtime_error(argv.front() + " failed: " + r.err);
}

std::string ListeningTest::risingWav(const std::string& name, int seconds, int fromHz, int toHz)
{
    const std::string wav = m_files.file(name + ".wav");
    // sox sweeps linearly between the two pitches: 400:2000 over 12 s passes 1200 Hz at 6 s. Equal
    // pitches give a steady tone.
    make({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", std::to_string(seconds), "sine",
          std::to_string(fromHz) + ":" + std::to_string(toHz), "vol", "0.5"});
    return wav;
}

std::string ListeningTest::risingMp3(const std::string& name, int seconds, int fromHz, int toHz)
{
    const std::string mp3 = m_files.file(name + ".mp3");
    make({"lame", "--quiet", risingWav(name, seconds, fromHz, toHz), mp3});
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
    // Marked before the click, so sound that starts while the click is being carried out still
    // lies after the mark.
    const std::size_t at = heardSoFar();
    session().clickControl(id);
    return at;
}

void ListeningTest::pointerAway()
{
    session().clickWindowPoint(layout().backgroundPoints().front());
}

bool ListeningTest::looksAsIn(const ScreenImage& reference, int id, Millis within)
{
    // Computed once, so the window must stay in place while the screenshots are polled.
    const PixelRect rect = screenRectOf(id);
    return eventually([&] { return session().screenshot().differingPixels(reference, rect) == 0; }, within, Millis{50});
}

}  // namespace e2e
