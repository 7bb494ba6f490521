// The live tempo of the main window on a scripted medium: the steps of the keys, the rate's notice
// in the title, the time shown in the medium's own time, what keeps the rate and what resets
// it, raw PCM at 1.0, and the desktop's Rate.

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
    for (int i = 0; i < 9; ++i)
        up.push_back(TempoFaster(up.back()));
    EXPECT_EQ(up, (std::vector<double>{1.0, 1.1, 1.21, 1.33, 1.46, 1.61, 1.77, 1.95, 2.0, 2.0}));

    std::vector<double> down{2.0};
    while (down.back() > 0.5 && down.size() < 30)
        down.push_back(TempoSlower(down.back()));
    const std::vector<double> expected{2.0,  1.82, 1.65, 1.5,  1.36, 1.24, 1.13, 1.03, 1.0,
                                       0.91, 0.83, 0.75, 0.68, 0.62, 0.56, 0.51, 0.5};
    EXPECT_EQ(down, expected);
    EXPECT_EQ(TempoSlower(0.5), 0.5);
    EXPECT_EQ(TempoFaster(0.91), 1.0);  // 1.001 would pass the medium's own tempo
    EXPECT_EQ(TempoFaster(TempoSlower(1.0)), 1.0);
    EXPECT_EQ(TempoSlower(TempoFaster(1.0)), 1.0);

    EXPECT_EQ(TempoWithinRange(0.754), 0.75);
    EXPECT_EQ(TempoWithinRange(9.0), 2.0);
    EXPECT_EQ(TempoWithinRange(0.1), 0.5);
    EXPECT_EQ(TempoText(1.21), "x1.21");
    EXPECT_EQ(TempoText(1.0), "x1.00");
    EXPECT_EQ(TempoText(0.5), "x0.50");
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
    for (int i = 0; i < 7; ++i)
        command(ID_TEMPO_FASTER);  // 1.95
    command(ID_TEMPO_FASTER);      // 2.0
    ASSERT_EQ(media()->rate(), 2.0);
    media()->advance(4000);  // 4 s of wall time, 8 s of the medium
    tick();
    EXPECT_EQ(dlg->m_elapsedSecShown, 8);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 8000);

    command(IDC_PAUSE);
    command(IDC_PAUSE);
    dlg->m_posSlider.setPos(2000);
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
    command(IDC_FORWARD);
    media()->advance(1000);
    tick();
    EXPECT_EQ(dlg->m_elapsedSecShown, 9);  // 2 + 5 + 2
    media()->advance(10000);               // to the end, and Repeat plays it again
    tick();
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(media()->position(), 0);
    EXPECT_EQ(media()->rate(), 2.0);
    EXPECT_EQ(media()->count(MediaOp::set_rate), 8u) << "only the keys set the rate";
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

TEST_F(TempoTest, RawPcmStaysAtTheMediumsOwnTempoAndTheTitleSaysSo)
{
    open(file("tone.pcm", 0, 16000));
    ASSERT_EQ(dlg->m_isPcm, 1);
    for (int id : {ID_TEMPO_FASTER, ID_TEMPO_SLOWER}) {
        command(id);
        EXPECT_EQ(dlg->CurrentTempo(), 1.0);
        EXPECT_EQ(field(IDC_TITLE), "X1.00");
    }
    EXPECT_TRUE(engine.windows().empty());
    EXPECT_TRUE(prompt.messages().empty());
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
