// The transport on the media-window path, driven tick by tick on a scripted medium.

#include "media_fixture.h"

#include "shell/resource.h"

using namespace platform::ui;
using platform::media::MediaCall;
using platform::media::MediaOp;

namespace {

struct State {
    int playing, paused, mediaRunning;
    bool animating;
};

class TransportTest : public ScriptedMediaTest {
protected:
    void load(std::int32_t lengthMs)
    {
        open(file("t.mp3", lengthMs));
        ASSERT_NE(media(), nullptr);
        media()->clearCalls();
    }

    void expectState(State s)
    {
        EXPECT_EQ(dlg->m_playing, s.playing);
        EXPECT_EQ(dlg->m_paused, s.paused);
        EXPECT_EQ(dlg->m_mediaRunning, s.mediaRunning);
        EXPECT_EQ(dlg->m_animRunning == 1, s.animating);
        EXPECT_EQ(dlg->m_clock.IsRunning() == 1, s.animating);
    }
};

TEST_F(TransportTest, PlayPauseAndStopFollowTheTransitionTable)
{
    load(10000);
    command(IDC_PLAY);  // Stopped -> Playing
    expectState({1, 0, 1, true});
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::play}));

    media()->advance(3000);
    media()->clearCalls();
    command(IDC_PLAY);  // Playing -> stop, rewind, play from 0
    expectState({1, 0, 1, true});
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{{MediaOp::seek, 0}, MediaOp::stop, MediaOp::play}));
    EXPECT_EQ(media()->position(), 0);

    media()->clearCalls();
    command(IDC_PAUSE);  // Playing -> Paused
    expectState({1, 1, 0, false});
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::pause}));

    media()->clearCalls();
    command(IDC_PLAY);  // Paused -> pause then resume
    expectState({1, 0, 1, true});
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::pause, MediaOp::resume}));

    command(IDC_PAUSE);
    command(IDC_PAUSE);  // Paused -> Playing
    expectState({1, 0, 1, true});
    EXPECT_TRUE(media()->isPlaying());

    media()->clearCalls();
    command(IDC_CLOSE);  // "C": stop and rewind
    expectState({0, 0, 0, false});
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{{MediaOp::seek, 0}, MediaOp::stop}));
    command(ID_FILE_CLOSE);
    expectState({0, 0, 0, false});
}

TEST_F(TransportTest, MenuPauseAndStopTouchOnlyTheMediaWindow)
{
    load(10000);
    command(ID_PLAY_PLAY);
    media()->clearCalls();
    command(ID_PLAY_PAUSE);
    expectState({1, 0, 0, true});
    command(ID_PLAY_PAUSE);
    expectState({1, 0, 1, true});
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::pause, MediaOp::resume}));
    media()->clearCalls();
    command(ID_PLAY_STOP);
    expectState({1, 0, 0, true});
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{{MediaOp::seek, -1}}));
}

TEST_F(TransportTest, PauseButtonWhenStoppedStillToggles)
{
    load(10000);
    command(IDC_PAUSE);
    expectState({0, 1, 1, false});  // resume sent: the flag was 0
    command(IDC_PLAY);              // starts, and leaves the pause flag set
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_EQ(dlg->m_paused, 1);
}

TEST_F(TransportTest, TheTimeIsThePositionAndTheMediumsEndStopsAndRewinds)
{
    load(3500);
    command(IDC_PLAY);
    for (int i = 1; i <= 3; ++i) {
        media()->advance(1000);
        tick();
        EXPECT_EQ(dlg->m_elapsedSec, i);
        EXPECT_EQ(dlg->m_playing, 1) << i;
    }
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "3");
    EXPECT_EQ(dlg->m_posSlider.getPos(), 3000);
    media()->advance(400);  // 3.4 s: past the whole seconds of the length, still playing
    tick();
    EXPECT_EQ(dlg->m_playing, 1);
    media()->advance(1000);  // the end of the medium
    tick();
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_FALSE(media()->isPlaying());
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "0");
    EXPECT_EQ(dlg->m_posSlider.getPos(), 0);
    // Rewound, the medium is no longer at its end: later ticks find nothing to stop.
    media()->clearCalls();
    tick();
    EXPECT_TRUE(media()->calls().empty());
}

// The time follows the position through the skips, and only the medium's end ends it: BACK near
// the end plays to the end, forward near the end stops at the end, not on a count of ticks.
TEST_F(TransportTest, SkipsMoveTheTimeAndTheEndIsWhereTheMediumEnds)
{
    load(12000);
    command(IDC_PLAY);
    for (int i = 0; i < 10; ++i) {
        media()->advance(1000);
        tick();
    }
    command(IDC_BACK);  // 10 s -> 5 s
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "5");
    for (int i = 0; i < 6; ++i) {
        media()->advance(1000);
        tick();
        EXPECT_EQ(dlg->m_playing, 1) << "stopped at " << media()->position() << " ms of 12000";
    }
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "11");
    media()->advance(1000);
    tick();
    EXPECT_EQ(dlg->m_playing, 0);

    command(IDC_PLAY);
    command(IDC_FORWARD);
    command(IDC_FORWARD);  // 0 s -> 10 s
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "10");
    media()->advance(1000);
    tick();
    EXPECT_EQ(dlg->m_playing, 1);
    media()->advance(1000);  // the end, two ticks after Play
    tick();
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(dlg->m_animRunning, 0);
}

// A stream whose length the engine learns only while it plays: the total time and the slider
// take it when it comes, and the medium is not ended before its end.
TEST_F(TransportTest, ALengthKnownLateIsTakenAndNothingEndsBeforeIt)
{
    const std::string path = file("speech.mp3", 65000);
    engine.setLengthKnownLate(path);
    open(path);
    EXPECT_EQ(field(IDC_TOTAL_SEC), "0");
    command(IDC_PLAY);
    for (int i = 0; i < 2; ++i) {
        media()->advance(1000);
        tick();
        EXPECT_EQ(dlg->m_playing, 1);
        EXPECT_EQ(field(IDC_ELAPSED_SEC), std::to_string(i + 1));
    }
    EXPECT_EQ(dlg->m_lengthMs, 0);
    media()->hideLength(false);
    media()->advance(1000);
    tick();
    EXPECT_EQ(field(IDC_TOTAL_MIN), "1");
    EXPECT_EQ(field(IDC_TOTAL_SEC), "5");
    EXPECT_EQ(dlg->m_posSlider.getRangeMax(), 65000);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 3000);
}

TEST_F(TransportTest, AFileThatCannotBePlayedSaysSoOnceAndLeavesNothingToPlay)
{
    load(10000);  // a file that plays, then one that does not
    command(IDC_PLAY);
    auto* good = media();
    const std::string bad = file("noise.mp3");
    engine.setError(bad, "Could not determine type of stream.");
    open(bad);
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"'noise.mp3' cannot be played: Could not determine type of stream."});
    EXPECT_TRUE(good->closed());
    EXPECT_TRUE(media()->closed());
    EXPECT_EQ(dlg->m_hMedia, platform::media::kNullMedia);
    EXPECT_EQ(dlg->m_loaded, 0);
    EXPECT_EQ(field(IDC_TITLE), "");
    EXPECT_EQ(field(IDC_TOTAL_SEC), "0");
    // As after an Open of nothing: Play, the pause button and the ticks do nothing.
    command(IDC_PLAY);
    command(IDC_PAUSE);
    tick();
    tick();
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(dlg->m_animRunning, 0);
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "0");
    EXPECT_EQ(prompt.texts().size(), 1u);
    // With Auto on, nothing plays either; a good file opens as before.
    dlg->m_autoPlay = 1;
    open(bad);
    EXPECT_EQ(dlg->m_playing, 0);
    open(file("fine.mp3", 4000));
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_EQ(prompt.texts().size(), 2u);
}

TEST_F(TransportTest, RepeatPlaysAgainAtOnceAndItsLabelShowsWhileOn)
{
    load(3500);
    EXPECT_FALSE(dlg->m_repeatLabel.isVisible());
    command(IDC_REPEAT);
    EXPECT_EQ(dlg->m_repeat, 1);
    EXPECT_TRUE(dlg->m_repeatLabel.isVisible());
    command(IDC_PLAY);
    for (int i = 0; i < 4; ++i) {
        media()->advance(1000);
        tick();
    }
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(media()->position(), 0);
    command(ID_PLAY_REPEAT);
    EXPECT_EQ(dlg->m_repeat, 0);
    EXPECT_FALSE(dlg->m_repeatLabel.isVisible());
}

TEST_F(TransportTest, ElapsedTimeStandsStillWhilePaused)
{
    load(120000);
    command(IDC_PLAY);
    media()->advance(61500);
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_MIN), "1");
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "1");
    command(IDC_PAUSE);
    media()->advance(2000);
    tick();
    tick();
    EXPECT_EQ(dlg->m_elapsedSec, 61);
}

TEST_F(TransportTest, SkipsOfFiveSecondsAndTheirEnds)
{
    struct Case {
        std::int32_t length, at;
        const char* button;
        std::int32_t expectSeek;  // -2: no seek
    } cases[] = {
        {6000, 2000, "forward", -2},                                 // 7000 >= 6000: no seek
        {60000, 2000, "forward", 7000}, {60000, 3000, "back", -2},   // back within the first 5 s stays
        {60000, 5000, "back", -2},                                   // exactly 5 s: 0, not > 0
        {60000, 12000, "back", 7000},   {4000, 3000, "back", 3000},  // a medium of 5 s or less never goes back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " at " + std::to_string(c.at) + " of " + std::to_string(c.length));
        load(c.length);
        media()->setPosition(c.at);
        command(std::string(c.button) == "forward" ? IDC_FORWARD : IDC_BACK);
        std::vector<MediaCall> expected{MediaOp::pause};
        if (c.expectSeek != -2) expected.push_back({MediaOp::seek, c.expectSeek});
        expected.push_back(MediaOp::play);
        EXPECT_EQ(media()->calls(), expected);
        // They change no member: the transport still stands where it was.
        EXPECT_EQ(dlg->m_playing, 0);
        EXPECT_EQ(dlg->m_mediaRunning, 0);
    }
}

TEST_F(TransportTest, SeekReleaseMovesToTheThumbAndPlaysOnWhenPlaying)
{
    load(60000);
    command(IDC_PLAY);
    media()->clearCalls();
    dlg->m_posSlider.setPos(25500);
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::pause, {MediaOp::seek, 25500}, MediaOp::play}));
    EXPECT_DOUBLE_EQ(dlg->m_elapsed, 25.5);
    EXPECT_EQ(dlg->m_mediaPos, 25500);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 25500);
    // Dragging the thumb alone moves nothing.
    media()->clearCalls();
    send(Message{MessageKind::HScroll, IDC_POS_SLIDER, 0, 100});
    EXPECT_TRUE(media()->calls().empty());
    // Stopped: the release seeks but does not play.
    command(IDC_CLOSE);
    media()->clearCalls();
    dlg->m_posSlider.setPos(1000);
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
    EXPECT_EQ(media()->calls(), (std::vector<MediaCall>{MediaOp::pause, {MediaOp::seek, 1000}}));
}

TEST_F(TransportTest, PreviousPlaysTheFirstEntryOrOpensTheDialog)
{
    command(ID_PLAY_PREVIOUS);
    EXPECT_EQ(prompt.fileDialogs().size(), 1u);  // empty playlist: the Open dialog
    const std::string first = file("first.mp3", 9000);
    open(first);
    open(file("second.mp3", 4000));
    command(ID_PLAY_PREVIOUS);
    // The existing media window keeps its medium: the current one plays again from the start.
    EXPECT_EQ(dlg->m_curPath, first);
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(media()->request().path, (folder / "second.mp3").string());
}

TEST_F(TransportTest, CloseButtonEndsThroughOkWithoutStoppingTheMedium)
{
    load(10000);
    command(IDC_PLAY);
    command(IDC_EXIT);
    EXPECT_TRUE(dlg->hasEnded());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_EQ(dlg->m_animRunning, 0);
    EXPECT_TRUE(media()->isPlaying());
}

TEST_F(TransportTest, CloseMessageStopsPlaybackFirst)
{
    load(10000);
    command(IDC_PLAY);
    send(Message::close());
    EXPECT_FALSE(media()->isPlaying());
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{" WHY ? "});
    EXPECT_TRUE(dlg->hasEnded());
}

TEST_F(TransportTest, DestroyingTheWindowClosesItsMedia)
{
    load(10000);
    command(IDC_PLAY);
    auto* w = media();
    dlg.reset();
    EXPECT_TRUE(w->closed());
}

// A medium whose decoding gives up while it plays says why once and stops as at its end: it
// showed "Playing" at 0 with no sound for ever. A Play after it tries again.
TEST_F(ScriptedMediaTest, ADecodingThatGivesUpWhilePlayingSaysWhyOnceAndStops)
{
    const std::string path = file("broken.flac", 5000);
    open(path);
    command(IDC_PLAY);
    ASSERT_TRUE(media()->isPlaying());
    media()->advance(1000);
    tick();
    media()->failWhilePlaying("Could not decode stream.");
    tick();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"'broken.flac' cannot be played: Could not decode stream."});
    EXPECT_EQ(dlg->m_mediaRunning, 0);
    EXPECT_EQ(dlg->m_playing, 0);
    tick();
    tick();
    EXPECT_EQ(prompt.texts().size(), 1u) << "said more than once";
}

}  // namespace
