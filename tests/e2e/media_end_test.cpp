// Where a medium ends, heard on the sink's monitor and seen in the time fields: BACK near the end
// still plays to the last second, forward near the end stops within a second of the medium's
// end, and a speech MP3 whose length comes only while it plays plays to its end and shows it.
//
// The tones rise in pitch, so the pitch heard tells where in the file the sound is.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

namespace e2e {
namespace {

using MediaEndTest = ListeningTest;

// 400 Hz at 0 s to 2000 Hz at 12 s: 133 Hz a second.
constexpr int kLengthS = 12;
constexpr double hzAt(double seconds)
{
    return 400 + (2000 - 400) * seconds / kLengthS;
}

TEST_F(MediaEndTest, BackNearTheEndStillPlaysToTheLastSecond)
{
    open(risingMp3("rising", kLengthS, 400, 2000));
    const auto start = soundWithin(click(IDC_PLAY), kFirstSoundWithin);
    ASSERT_TRUE(start) << "no sound after Play";
    listenUntil(*start + samplesIn(Millis{9500}));
    const std::size_t back = click(IDC_BACK);  // at about 9.5 s: back to about 4.5 s
    const auto end = silenceWithin(back, Millis{10000});
    ASSERT_TRUE(end) << "the sound did not end";
    // It ends with the file's last second, seven and a half seconds after BACK, not five
    // seconds short of it.
    EXPECT_GT(pitchBefore(*end), hzAt(kLengthS - 1)) << "ended " << millisOf(*end - back) << " ms after BACK";
    EXPECT_GT(millisOf(*end - back), 6500);
}

TEST_F(MediaEndTest, ForwardNearTheEndStopsWithinASecondOfTheMediumsEnd)
{
    open(risingMp3("rising", kLengthS, 400, 2000));
    pointerAway();
    const ScreenImage stopped = session().screenshot();  // the elapsed time reads 0
    const auto start = soundWithin(click(IDC_PLAY), kFirstSoundWithin);
    ASSERT_TRUE(start) << "no sound after Play";
    click(IDC_FORWARD);
    const std::size_t forward = click(IDC_FORWARD);  // at about 10 s
    pointerAway();
    const auto end = silenceWithin(forward, Millis{4000});
    ASSERT_TRUE(end) << "the sound did not end";
    EXPECT_GT(pitchBefore(*end), hzAt(kLengthS - 1));
    // The medium ended: within a second the transport has stopped and rewound, so the elapsed
    // time reads 0 again and stays so; it does not run on in silence.
    EXPECT_TRUE(looksAsIn(stopped, IDC_ELAPSED_SEC, Millis{1000}))
        << "the elapsed time still counts " << millisOf(heardSoFar() - *end) << " ms after the end";
    listenUntil(heardSoFar() + samplesIn(Millis{1200}));
    EXPECT_TRUE(looksAsIn(stopped, IDC_ELAPSED_SEC, Millis{0}));
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

TEST_F(MediaEndTest, ASpeechMp3PlaysToItsEndAndShowsItsLength)
{
    open(speechMp3("speech", "One, two, three, four, five, six, seven."));
    pointerAway();
    const ScreenImage opened = session().screenshot();  // length not known yet: 0
    const auto start = soundWithin(click(IDC_PLAY), kFirstSoundWithin);
    ASSERT_TRUE(start) << "no sound after Play";
    pointerAway();
    listenUntil(*start + samplesIn(Millis{1500}));
    EXPECT_FALSE(looksAsIn(opened, IDC_TOTAL_SEC, Millis{0})) << "the total time still shows no length";
    // Still speaking past two seconds, and then ending by itself.
    const auto late = soundWithin(*start + samplesIn(Millis{2000}), Millis{1500});
    EXPECT_TRUE(late) << "nothing heard past two seconds: the end test stopped it early";
    const auto end = silenceWithin(*start, Millis{6000}, Millis{800});
    EXPECT_TRUE(end) << "it did not end";
}

}  // namespace
}  // namespace e2e
