// What a new user meets in the first minutes, with the real program, the real file dialog and
// the sound heard on the sink's monitor: a format typed into the fields survives the one-second
// refreshes and is the one the raw file plays with; the position slider held over the ticks
// seeks where it is let go; a right click brings up the menu, whose "About Sonaro" opens the
// About box; Ctrl+P plays.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace e2e {
namespace {

// Sound after a click that plays. What is tested here is what plays, not how soon: the limit
// leaves room for a busy machine and the sanitizer builds.
constexpr Millis kSoundWithin{5000};
constexpr Millis kPitchBlock{20};  // the pitch in blocks of 20 ms ...
constexpr int kPitchBlocks = 10;   // ... over the 200 ms after the first loud block

struct Heard {
    std::size_t at = 0;  // first loud sample, on the monitor's timeline
    double pitch = 0;    // the median of the loud pitch blocks after it
};

class FirstUseTest : public ListeningTest {
protected:
    // Makes `name` with sox: `format` of the output file, then what `synth` makes.
    std::string sox(const std::string& name, const std::vector<std::string>& format,
                    const std::vector<std::string>& synth)
    {
        const std::string path = file(name);
        std::vector<std::string> argv{"sox", "-n"};
        argv.insert(argv.end(), format.begin(), format.end());
        argv.push_back(path);
        argv.insert(argv.end(), synth.begin(), synth.end());
        make(argv);
        return path;
    }

    // Does `act` and expects sound soon after it, with its pitch.
    std::optional<Heard> soundAfter(const std::function<void()>& act, const std::string& what)
    {
        const std::size_t from = heardSoFar();
        act();
        const auto at = soundWithin(from, kSoundWithin);
        if (!at) {
            ADD_FAILURE() << "no sound within " << kSoundWithin.count() << " ms of " << what;
            return std::nullopt;
        }
        return Heard{*at, median(loudPitches(*at + samplesIn(kBlock), kPitchBlock, kPitchBlocks))};
    }

    // Replaces the text of field `id` as the user does: click, select all, type.
    void typeInto(int id, const std::string& text)
    {
        session().clickControl(id);
        session().key("ctrl+a");
        session().type(text);
    }
};

TEST_F(FirstUseTest, TypedFormatSurvivesTheTicksAndTheRawFilePlaysAtItsPitch)
{
    const std::string media = risingWav("tone", 6, 440, 440);
    // 1000 Hz, 44.1 kHz stereo: read with the fields' old 1 ch / 8 kHz it would sound near 90 Hz.
    const std::string raw =
        sox("stereo.pcm", {"-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-t", "raw"},
            {"synth", "3", "sine", "1000", "vol", "0.5"});

    // While a file plays the display refreshes every second.
    open(media);
    ASSERT_TRUE(soundAfter([&] { session().clickControl(IDC_PLAY); }, "Play"));
    typeInto(IDC_CHANNELS, "2");
    typeInto(IDC_KHZ, "44.1");
    listenFor(Millis{3300});  // three ticks

    // The raw file, opened and played a couple of seconds later, plays with what was typed.
    open(raw);
    listenFor(Millis{2000});
    const auto heard = soundAfter([&] { session().clickControl(IDC_PLAY); }, "Play of the raw file");
    ASSERT_TRUE(heard);
    EXPECT_NEAR(heard->pitch, 1000.0, 50.0) << "the raw file did not play as 2 ch at 44.1 kHz";
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
    session().clickControl(IDC_CLOSE);
}

// A file whose name is not UTF-8 (made in another locale) is in the Open dialog's list of its
// folder, and chosen there with the keyboard it opens and plays.
TEST_F(FirstUseTest, TheOpenDialogListsAFileWhoseNameIsNotUtf8AndOpensIt)
{
    const std::string folder = file("other-locale");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string tone = folder + "/caf\xe9.wav";
    make({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "3", "sine", "700", "vol", "0.5"});

    session().clickControl(IDC_OPEN);
    session().waitForOtherWindowFocused();
    session().waitForTraced("open-file dialog");
    session().type(folder);
    session().key("Return");     // into the folder
    session().key("shift+Tab");  // its list, of one file
    session().key("Home");
    session().key("Return");
    session().waitForTraced("open-file dialog closed");
    const auto heard = soundAfter([&] { session().clickControl(IDC_PLAY); }, "Play of the file chosen in the list");
    ASSERT_TRUE(heard) << session().trace();
    EXPECT_NEAR(heard->pitch, 700.0, 35.0);
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
    session().clickControl(IDC_CLOSE);
}

TEST_F(FirstUseTest, SlowDragHeldOverTwoTicksSeeksWhereItIsLetGo)
{
    // 400 Hz at the start to 2000 Hz at the end, in 12 s: the pitch tells the place. It has
    // played once and C has put it back to its start.
    open(risingWav("rising", 12, 400, 2000));
    ASSERT_TRUE(soundAfter([&] { session().clickControl(IDC_PLAY); }, "Play"));
    session().clickControl(IDC_CLOSE);
    listenFor(Millis{300});

    // The thumb is at the left end (position 0); it is dragged in small steps to three
    // quarters of the groove and held there over two ticks, which set the position each.
    const platform::ui::Rect track = layout().windowRectOf(IDC_POS_SLIDER);
    constexpr int kThumb = 11;  // its width, border included
    const int y = (track.top + track.bottom) / 2;
    const int from = track.left + kThumb / 2;
    const int travel = track.width() - kThumb;
    const int to = from + travel * 3 / 4;
    const auto screen = [&](int x) { return session().toScreen(platform::ui::Point{x, y}); };
    session().desktop().press(screen(from).x, screen(from).y);
    for (int step = 1; step <= 10; ++step) {
        const platform::ui::Point p = screen(from + (to - from) * step / 10);
        session().desktop().moveTo(p.x, p.y);
    }
    listenFor(Millis{2300});
    session().desktop().release();

    const auto heard = soundAfter([&] { session().clickControl(IDC_PLAY); }, "Play after the drag");
    ASSERT_TRUE(heard);
    const double expectedHz = 400.0 + 1600.0 * 0.75;  // 9 s into the file
    EXPECT_NEAR(heard->pitch, expectedHz, 130.0) << "Play did not start where the thumb was let go";
    session().clickControl(IDC_CLOSE);
}

TEST_F(FirstUseTest, RightClickShowsTheMenuAndAboutSonaroOpensTheAboutBox)
{
    const std::vector<platform::ui::Point> background = layout().backgroundPoints();
    ASSERT_FALSE(background.empty());
    session().rightClickWindowPoint(background.front());
    session().waitForTraced("popup menu 129");
    // Up from no item wraps to the last one, "About"; Right opens it; Return picks "About Sonaro".
    session().key("Up");
    session().key("Right");
    session().key("Return");
    session().waitForTraced("modal dialog 139");
    const WindowId about = session().waitForOtherWindowFocused();
    session().key("Return");  // its OK button
    session().waitUntilGone(about);
    EXPECT_TRUE(session().isRunning());
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

TEST_F(FirstUseTest, CtrlPPlays)
{
    open(risingWav("tone", 4, 440, 440));
    // The keyboard on the window itself: Ctrl+P is a command there, not a character ("Char").
    const std::vector<platform::ui::Point> background = layout().backgroundPoints();
    ASSERT_FALSE(background.empty());
    session().clickWindowPoint(background.front());
    const auto heard = soundAfter([&] { session().key("ctrl+p"); }, "Ctrl+P");
    ASSERT_TRUE(heard);
    EXPECT_NEAR(heard->pitch, 440.0, 30.0);
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
    session().clickControl(IDC_CLOSE);
}

}  // namespace
}  // namespace e2e
