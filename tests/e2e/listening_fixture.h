#pragma once
// A program under test whose sound is heard on the sink's monitor: fixtures made with sox, lame
// and espeak-ng, Open through the file dialog, clicks marked on the monitor's timeline, and
// where sound or silence comes. The fixture's files and the monitor's recording are kept after a
// failure.

#include "tests/e2e/program_fixture.h"
#include "tests/support/sink_monitor.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// What the sink's monitor hears, measured as a listener would: where sound comes, where silence
// comes and holds, and the pitch. The level is judged in blocks of `kBlock`. ListeningTest
// listens this way; a test that starts the program itself (with arguments, on a bus of its own)
// holds one. Threads: the test's thread.
class Listener {
public:
    static constexpr double kLoudRms = 0.02;
    static constexpr double kSilentRms = 0.002;
    static constexpr Millis kBlock{10};

    // Records the monitor into `rawPath` from now on (again after the sound server was started
    // again); until then nothing is heard.
    void listen(const std::string& rawPath);
    void stopListening() { m_monitor.reset(); }

    // The first block at or after `from`, within `within`, whose level is above silence.
    std::optional<std::size_t> soundWithin(std::size_t from, Millis within);
    // The first 100 ms span, looked at every 20 ms from `from` on within `within`, that is loud
    // and whose pitch is within `toleranceHz` of `hz`.
    std::optional<std::size_t> toneWithin(std::size_t from, double hz, double toleranceHz, Millis within);
    // Where silence begins at or after `from` (the end of the last loud block) and then holds
    // for `holds`, looking no further than `within`.
    std::optional<std::size_t> silenceWithin(std::size_t from, Millis within, Millis holds = Millis{400});
    // The pitch of the 100 ms that end at `at`.
    double pitchBefore(std::size_t at);
    // The RMS level of what was heard in [from, to) (waiting until it was heard), -1..1 scale.
    double levelOf(std::size_t from, std::size_t to);
    // The pitches of the loud ones of `count` pieces of `piece` from `from` on, lowest first.
    std::vector<double> loudPitches(std::size_t from, Millis piece, int count);
    // The middle one of `sorted`, 0 when there is none. The median of a few pieces' pitches is
    // what a short gap (the sound server's buffer running dry on a busy machine) does not spoil.
    static double median(const std::vector<double>& sorted);

    void listenUntil(std::size_t at) { monitor().waitFor(at); }
    // Lets `span` of the monitor's timeline go by (a clock that runs at the sound's pace).
    void listenFor(Millis span) { listenUntil(heardSoFar() + samplesIn(span)); }
    std::size_t heardSoFar() const { return monitor().position(); }
    static std::size_t samplesIn(Millis span) { return SinkMonitor::samplesIn(span); }
    static double millisOf(std::size_t samples) { return SinkMonitor::millisOf(samples); }

private:
    SinkMonitor& monitor() const;

    std::unique_ptr<SinkMonitor> m_monitor;
};

class ListeningTest : public ProgramTest, protected Listener {
protected:
    // The first sound of a file may take a while on a busy machine: its first decoding.
    static constexpr Millis kFirstSoundWithin{3000};
    static constexpr const char* kAppTitle = "Plyra";  // caption of the program's boxes

    void SetUp() override;
    void TearDown() override;

    // A mono 44.1 kHz 16-bit WAV of a sine whose pitch rises from `fromHz` to `toHz` over
    // `seconds`, at half of full scale.
    std::string risingWav(const std::string& name, int seconds, int fromHz, int toHz);
    // The same as an MP3 (lame).
    std::string risingMp3(const std::string& name, int seconds, int fromHz, int toHz);
    // Spoken `text` (espeak-ng) as a 22.05 kHz mono 32 kbit/s MP3 (lame).
    std::string speechMp3(const std::string& name, const std::string& text);
    // Raw 16-bit mono PCM at 8 kHz: a 440 Hz sine of `seconds` at half of full scale.
    std::string rawTone(const std::string& name, int seconds);
    std::string file(const std::string& name) const { return m_files.file(name); }
    // Runs a tool that makes a fixture; throws when it fails.
    void make(const std::vector<std::string>& argv);

    void open(const std::string& path);
    // Clicks control `id`; where on the monitor's timeline that was.
    std::size_t click(int id);

    // A new monitor, as after the sound server was started again.
    void listenAgain();

    // Moves the pointer off the controls (a click on the window's background), so that no
    // tooltip covers the fields a test looks at.
    void pointerAway();
    // The screen's pixels of control `id`.
    PixelRect screenRectOf(int id) { return session().onScreen(layout().windowRectOf(id)); }
    // Whether control `id` looks as it does in `reference` within `within` (polling screenshots).
    bool looksAsIn(const ScreenImage& reference, int id, Millis within);

private:
    WorkDir m_files{"plyra-e2e-listen"};
    int m_monitors = 0;
};

}  // namespace e2e
