// Playing an MP3 as a user does: Open, the real file dialog, the full path typed, Return; the
// total time shows; Play, pause, Play again, "C" and Play once more are heard, or not, on the
// sound server's monitor, each within a short time of its click.
//
// The file is a 6 s tone whose pitch rises steadily, so the pitch heard tells where in the file
// the sound is: a resumed file goes on at the pitch it paused at, a rewound one starts low.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

#include <optional>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

constexpr Rgb kBackground{156, 24, 24};

// What the user may expect: sound soon after Play, silence soon after pause and "C" (the sound
// server's buffer still plays out after a pause). The tone comes at a level of about 0.18 (0.5
// in the file, volume 500), far above the listener's threshold.
constexpr Millis kSoundWithin{1000};
constexpr Millis kSilentWithin{500};
// Silence counts once it has held this long.
constexpr Millis kSilenceHolds{300};
// The pitch of a sound is taken over the 100 ms after its first loud block.
constexpr Millis kPitchSpan{100};

// 400 Hz at its start to 2000 Hz at its end, in 6 s: about 270 Hz more each second.
constexpr double kStartHz = 400;
// Two moments of the file are "the same place" when their pitches differ by less than this:
// about a quarter of a second of the rise.
constexpr double kSamePlaceHz = 70;

struct Heard {
    std::size_t at = 0;  // first loud sample, on the monitor's timeline
    double pitch = 0;    // over the 100 ms after it
};

class MediaPlaybackTest : public ListeningTest {
protected:
    // A 6 s MP3 at 44.1 kHz, made as a user would make one.
    std::string makeMp3() { return risingMp3("rising", 6, 400, 2000); }

    std::optional<Heard> findSound(std::size_t from, Millis within)
    {
        const auto at = soundWithin(from, within);
        if (!at) return std::nullopt;
        return Heard{*at, pitchBefore(*at + samplesIn(kBlock + kPitchSpan))};
    }

    // Sound within `kSoundWithin` of `click`; the failure says when it came, if it came at all.
    std::optional<Heard> expectSoundAfter(std::size_t click, const std::string& what)
    {
        if (const auto heard = findSound(click, kSoundWithin)) return heard;
        const auto late = soundWithin(click + samplesIn(kSoundWithin), Millis{3000});
        std::ostringstream msg;
        msg << "no sound within " << kSoundWithin.count() << " ms of " << what << "; ";
        if (late)
            msg << "it came " << millisOf(*late - click) << " ms after the click";
        else
            msg << "nothing came in the " << 3000 + kSoundWithin.count() << " ms after the click";
        ADD_FAILURE() << msg.str();
        return std::nullopt;
    }

    // Silence from no later than `kSilentWithin` after `click`, held for `kSilenceHolds`.
    // Returns where the silence began: the end of the last loud block before it.
    std::size_t expectSilenceAfter(std::size_t click, const std::string& what)
    {
        if (const auto silence = silenceWithin(click, kSilentWithin, kSilenceHolds)) return *silence;
        ADD_FAILURE() << "no silence of " << kSilenceHolds.count() << " ms within " << kSilentWithin.count()
                      << " ms of " << what;
        return heardSoFar();
    }

    void expectSilentNow(const std::string& what)
    {
        EXPECT_TRUE(silenceWithin(heardSoFar(), Millis{0}, Millis{200})) << what;
    }
};

TEST_F(MediaPlaybackTest, OpenShowsTheTotalTimeAndPlayPausePlayAndCAreHeard)
{
    const std::string mp3 = makeMp3();
    expectSilentNow("something plays on the sink before the test does");
    const std::vector<platform::ui::Point> background = layout().backgroundPoints();
    ASSERT_FALSE(background.empty());
    const ScreenImage before = session().waitForColour(background.front(), kBackground);

    // Open, then Play at once: the file from its start.
    open(mp3);
    const auto first = expectSoundAfter(click(IDC_PLAY), "the Play click");
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->pitch, kStartHz, kSamePlaceHz) << "the sound did not start at the file's start";

    // The total time fields showed "0" and "0"; now "0" and "6". The screen shows the window
    // again once the dialog's pixels are gone from all of its background (the fields are
    // painted with it).
    const PixelRect minutes = session().onScreen(layout().windowRectOf(IDC_TOTAL_MIN));
    const PixelRect seconds = session().onScreen(layout().windowRectOf(IDC_TOTAL_SEC));
    const auto repainted = [&](const ScreenImage& shot) {
        for (const platform::ui::Point p : background) {
            const platform::ui::Point s = session().toScreen(p);
            if (shot.at(s.x, s.y) != kBackground) return false;
        }
        return shot.differingPixels(before, seconds) > 0;
    };
    ScreenImage after = session().screenshot();
    eventually(
        [&] {
            after = session().screenshot();
            return repainted(after);
        },
        Millis{20000}, Millis{20});
    EXPECT_GT(after.differingPixels(before, seconds), 0) << "the total seconds field still shows what it showed";
    EXPECT_EQ(after.differingPixels(before, minutes), 0) << "the total minutes field changed: more than 59 s?";
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();

    // Pause after most of a second: silence; Play again: the file goes on where it paused.
    listenUntil(first->at + samplesIn(Millis{800}));
    const std::size_t pausedAt = expectSilenceAfter(click(IDC_PAUSE), "the pause click");
    const double pitchAtPause = pitchBefore(pausedAt);
    EXPECT_GT(pitchAtPause, first->pitch + 2 * kSamePlaceHz) << "the pitch did not rise while it played";
    const auto resumed = expectSoundAfter(click(IDC_PLAY), "the Play click after the pause");
    ASSERT_TRUE(resumed);
    EXPECT_NEAR(resumed->pitch, pitchAtPause, kSamePlaceHz) << "Play after the pause did not go on where it paused";
    listenFor(Millis{500});

    // "C": silence; Play: from the start again.
    expectSilenceAfter(click(IDC_CLOSE), "the C click");
    const auto again = expectSoundAfter(click(IDC_PLAY), "the Play click after C");
    ASSERT_TRUE(again);
    EXPECT_NEAR(again->pitch, kStartHz, kSamePlaceHz) << "C did not rewind to the file's start";
    expectSilenceAfter(click(IDC_CLOSE), "the last C click");
    EXPECT_TRUE(session().isRunning());
}

// A user who looks at the total time for a moment before pressing Play hears the file at once,
// as one who presses Play at once does.
TEST_F(MediaPlaybackTest, PlayAMomentAfterTheOpenIsHeardAtOnce)
{
    open(makeMp3());
    listenFor(Millis{2000});
    const auto heard = expectSoundAfter(click(IDC_PLAY), "the Play click two seconds after the Open");
    ASSERT_TRUE(heard);
    EXPECT_NEAR(heard->pitch, kStartHz, kSamePlaceHz) << "the sound did not start at the file's start";
    expectSilenceAfter(click(IDC_CLOSE), "the C click");
}

}  // namespace
}  // namespace e2e
