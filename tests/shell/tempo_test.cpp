// The live tempo of the main window on a scripted medium: the steps of the keys, the rate's notice
// in the title, the time shown in the medium's own time, what keeps the rate and what resets
// it, the loop's marks, and the desktop's Rate.

#include "media_fixture.h"

#include "shell/PlyraDesktop.h"
#include "shell/Tempo.h"
#include "shell/resource.h"

#include <vector>

using namespace platform::ui;
using platform::media::MediaOp;

namespace {

TEST(TempoSteps, TenPercentStepsStayWithinTheRangeAndStopOnTheMediumsOwnTempo)
{
    std::vector<double> up{1.0};
    while (up.back() < 4.0 && up.size() < 40)
        up.push_back(TempoFaster(up.back()));
    EXPECT_EQ(up, (std::vector<double>{1.0, 1.1, 1.21, 1.33, 1.46, 1.61, 1.77, 1.95, 2.15, 2.37, 2.61, 2.87, 3.16, 3.48,
                                       3.83, 4.0}));
    EXPECT_EQ(TempoFaster(4.0), 4.0);

    std::vector<double> down{4.0};
    while (down.back() > 0.25 && down.size() < 40)
        down.push_back(TempoSlower(down.back()));
    const std::vector<double> expected{4.0,  3.64, 3.31, 3.01, 2.74, 2.49, 2.26, 2.05, 1.86, 1.69, 1.54,
                                       1.4,  1.27, 1.15, 1.05, 1.0,  0.91, 0.83, 0.75, 0.68, 0.62, 0.56,
                                       0.51, 0.46, 0.42, 0.38, 0.35, 0.32, 0.29, 0.26, 0.25};
    EXPECT_EQ(down, expected);
    EXPECT_EQ(TempoSlower(0.25), 0.25);
    EXPECT_EQ(TempoFaster(0.91), 1.0);  // 1.001 would pass the medium's own tempo
    EXPECT_EQ(TempoFaster(TempoSlower(1.0)), 1.0);
    EXPECT_EQ(TempoSlower(TempoFaster(1.0)), 1.0);

    EXPECT_EQ(TempoWithinRange(0.754), 0.75);
    EXPECT_EQ(TempoWithinRange(9.0), 4.0);
    EXPECT_EQ(TempoWithinRange(0.1), 0.25);
    EXPECT_EQ(TempoText(1.21), "x1.21");
    EXPECT_EQ(TempoText(1.0), "x1.00");
    EXPECT_EQ(TempoText(0.25), "x0.25");
    EXPECT_EQ(LoopFromText(72.9), "loop from 1:12");
    EXPECT_EQ(LoopText(5.0, 612.0), "loop 0:05-10:12");
}

class TempoTest : public ScriptedMediaTest {
protected:
    void noticeEnds() { send(Message::timer(CPlyraDlg::kTempoNoticeTimer)); }
};

TEST_F(TempoTest, TheKeysChangeTheRateAndTheTitleShowsItUntilItsTimeIsUp)
{
    open(file("song.mp3", 60000));
    command(IDC_PLAY);
    command(ID_TEMPO_FASTER);
    command(ID_TEMPO_FASTER);
    EXPECT_EQ(media()->rate(), 1.21);
    // The title field writes in upper case, as it does the file's name.
    EXPECT_EQ(field(IDC_TITLE), "X1.21");
    EXPECT_TRUE(dlg->hasTimer(CPlyraDlg::kTempoNoticeTimer));
    tick();  // the transport's refresh of the fields keeps the notice
    EXPECT_EQ(field(IDC_TITLE), "X1.21");
    EXPECT_EQ(dlg->m_title, "song");
    noticeEnds();
    EXPECT_EQ(field(IDC_TITLE), "SONG");
    EXPECT_FALSE(dlg->hasTimer(CPlyraDlg::kTempoNoticeTimer));

    command(ID_TEMPO_SLOWER);
    EXPECT_EQ(media()->rate(), 1.1);
    command(ID_TEMPO_NORMAL);
    EXPECT_EQ(media()->rate(), 1.0);
    EXPECT_EQ(field(IDC_TITLE), "X1.00");

    // The menu's speed items that have no handler still do nothing.
    media()->clearCalls();
    noticeEnds();
    for (int id : {ID_SPEED_INCREASE, ID_SPEED_DECREASE, ID_SPEED_NORMAL})
        command(id);
    EXPECT_EQ(media()->count(MediaOp::set_rate), 0u);
    EXPECT_EQ(field(IDC_TITLE), "SONG");
}

TEST_F(TempoTest, TheTimeShownIsTheMediumsTimeAndTheRateHoldsThroughPauseSeekAndRepeat)
{
    open(file("song.mp3", 20000));
    command(IDC_REPEAT);
    command(IDC_PLAY);
    for (int i = 0; i < 8; ++i)
        command(ID_TEMPO_FASTER);  // 2.14
    command(ID_TEMPO_SLOWER);      // 1.95
    command(ID_TEMPO_SLOWER);      // 1.77
    command(ID_TEMPO_FASTER);      // 1.95
    ASSERT_EQ(media()->rate(), 1.95);
    media()->advance(4000);  // 4 s of wall time, 7.8 s of the medium
    tick();
    EXPECT_EQ(dlg->m_elapsedSecShown, 7);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 7800);

    command(IDC_PAUSE);
    command(IDC_PAUSE);
    dlg->m_posSlider.setPos(2000);
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
    command(IDC_FORWARD);
    media()->advance(1000);
    tick();
    EXPECT_EQ(dlg->m_elapsedSecShown, 8);  // 2 + 5 + 1.95
    media()->advance(10000);               // to the end, and Repeat plays it again
    tick();
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(media()->position(), 0);
    EXPECT_EQ(media()->rate(), 1.95);
    EXPECT_EQ(media()->count(MediaOp::set_rate), 11u) << "only the keys set the rate";
}

TEST_F(TempoTest, OpeningAnotherFileResetsTheRateAndItsNameShowsAtOnce)
{
    open(file("first.mp3", 10000));
    command(ID_TEMPO_SLOWER);
    ASSERT_EQ(media()->rate(), 0.91);
    open(file("second.mp3", 10000));
    EXPECT_EQ(media()->rate(), 1.0);
    EXPECT_EQ(dlg->CurrentTempo(), 1.0);
    EXPECT_EQ(field(IDC_TITLE), "SECOND");
    EXPECT_FALSE(dlg->hasTimer(CPlyraDlg::kTempoNoticeTimer));
}

TEST_F(TempoTest, ThePitchKeysMoveASemitoneWithinAnOctaveAndBackspaceBringsBothBack)
{
    open(file("song.mp3", 60000));
    command(IDC_PLAY);
    for (int i = 0; i < 3; ++i)
        command(ID_TEMPO_FASTER);
    for (int i = 0; i < 7; ++i)
        command(ID_PITCH_UP);
    EXPECT_EQ(media()->pitch(), 7);
    EXPECT_EQ(media()->rate(), 1.33) << "tempo and pitch combine";
    EXPECT_EQ(dlg->CurrentPitch(), 7);
    EXPECT_EQ(field(IDC_TITLE), "PITCH +7");
    EXPECT_TRUE(dlg->hasTimer(CPlyraDlg::kTempoNoticeTimer));
    for (int i = 0; i < 9; ++i)
        command(ID_PITCH_UP);
    EXPECT_EQ(media()->pitch(), 12);
    for (int i = 0; i < 30; ++i)
        command(ID_PITCH_DOWN);
    EXPECT_EQ(media()->pitch(), -12);
    EXPECT_EQ(field(IDC_TITLE), "PITCH -12");

    command(ID_TEMPO_NORMAL);
    EXPECT_EQ(media()->pitch(), 0);
    EXPECT_EQ(media()->rate(), 1.0);
    EXPECT_EQ(field(IDC_TITLE), "X1.00 PITCH 0");
    command(ID_TEMPO_NORMAL);  // nothing to bring back but the tempo
    EXPECT_EQ(field(IDC_TITLE), "X1.00");

    command(ID_PITCH_DOWN);
    open(file("second.mp3", 10000));
    EXPECT_EQ(dlg->CurrentPitch(), 0) << "another medium starts at its own pitch";
}

TEST_F(TempoTest, TheLoopKeyMarksAThenBThenClearsTheLoop)
{
    open(file("song.mp3", 20000));
    command(IDC_PLAY);
    media()->advance(3000);
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP FROM 0:03");
    EXPECT_EQ(media()->count(MediaOp::set_loop), 0u) << "A alone loops nothing";
    command(ID_LOOP_MARK);  // at the same place: no loop of nothing
    EXPECT_EQ(field(IDC_TITLE), "LOOP FROM 0:03");
    media()->advance(2500);
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP 0:03-0:05");
    EXPECT_EQ(media()->loopFrom(), 3000);
    EXPECT_EQ(media()->loopTo(), 5500);
    tick();
    const std::uint64_t jumps = dlg->ViewForDesktop().positionJumps;
    media()->advance(1500);  // round the loop: 5.5 s is 3 s again
    tick();
    EXPECT_EQ(media()->position(), 4500);
    EXPECT_EQ(dlg->m_elapsedSecShown, 4);
    EXPECT_EQ(dlg->ViewForDesktop().positionJumps, jumps + 1) << "the desktop is told the loop came round";
    media()->advance(200);
    tick();
    EXPECT_EQ(dlg->ViewForDesktop().positionJumps, jumps + 1);
    dlg->SeekFromOutside(3100);  // back by a seek of its own: one jump, not a round as well
    tick();
    EXPECT_EQ(dlg->ViewForDesktop().positionJumps, jumps + 2);
    command(ID_TEMPO_FASTER);  // the loop holds at another tempo
    EXPECT_EQ(media()->loopTo(), 5500);

    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP OFF");
    EXPECT_EQ(media()->loopTo(), media()->loopFrom());

    // Another medium starts without a loop: the key marks A afresh.
    command(ID_LOOP_MARK);
    open(file("second.mp3", 10000));
    command(IDC_PLAY);
    command(ID_LOOP_MARK);
    EXPECT_EQ(field(IDC_TITLE), "LOOP FROM 0:00");
    EXPECT_EQ(media()->count(MediaOp::set_loop), 0u);
}

TEST_F(TempoTest, TheDesktopsRateIsTheWindowsAndSetsItAsTheKeysDo)
{
    CPlyraDesktop player(*dlg);
    EXPECT_EQ(player.rate(), 1.0);  // nothing open
    open(file("song.mp3", 10000));
    player.setRate(0.75);
    EXPECT_EQ(media()->rate(), 0.75);
    EXPECT_EQ(player.rate(), 0.75);
    EXPECT_EQ(field(IDC_TITLE), "X0.75");
    player.setRate(0.7549);
    EXPECT_EQ(player.rate(), 0.75);
    command(ID_TEMPO_FASTER);
    EXPECT_EQ(player.rate(), 0.83);
}

}  // namespace
