// The Rec button's cycle on a real main window (offscreen) with the virtual audio device:
// "Rec" -> "Stop" -> "Play" -> "Stop." -> "Rec", the end of a playback, and the failure rows.

#include "shell_fixture.h"

#include "shell/resource.h"

#include "tests/sound/sound_test_util.h"
#include "tests/sound/virtual_audio.h"

#include <QCoreApplication>

#include <filesystem>

using namespace soundtest;

namespace {

class RecordButtonTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        dir = makeTempDir();
        ASSERT_FALSE(dir.empty());
        dlg->m_pathPrefix = (dir / "song.wav").string();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    std::string caption() const { return field(IDC_REC); }
    bool labelShown() const { return dlg->getDlgItem(IDC_REC_LABEL)->isVisible(); }
    void click() { command(IDC_REC); }
    std::string recording() const { return (dir / "song.wavrec.pcm").string(); }

    // Runs the window thread's events until `done` holds.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return waitFor([&] {
            QCoreApplication::processEvents();
            return done();
        });
    }

    VirtualAudio audio;
    std::filesystem::path dir;
};

}  // namespace

TEST_F(RecordButtonTest, RecordsPlaysBackAndReturnsToRec)
{
    EXPECT_EQ(caption(), "Rec");
    EXPECT_FALSE(labelShown());

    click();
    EXPECT_EQ(caption(), "Stop");
    EXPECT_TRUE(labelShown());
    EXPECT_TRUE(audio.backend.record(Direction::capture).open);
    // Five buffers: the fifth write takes the file past its first 8 KiB flush.
    audio.capture(5000);
    ASSERT_TRUE(waitFor([&] { return readFile(recording()).size() >= 46 + 8192; }));

    click();
    EXPECT_EQ(caption(), "Play");
    EXPECT_FALSE(labelShown());
    EXPECT_EQ(dlg->m_recordPending, 1);
    EXPECT_FALSE(audio.backend.record(Direction::capture).open);
    const Bytes file = readFile(recording());
    ASSERT_EQ(file.size(), 46u + 10000u);
    const Bytes data(file.begin() + 46, file.end());
    EXPECT_TRUE(isTone(samples16(data)));

    click();
    EXPECT_EQ(caption(), "Stop.");
    EXPECT_TRUE(audio.backend.record(Direction::playback).open);

    // The playback ends by itself: the caption becomes "Rec" without a click, and every byte of
    // the recording was heard.
    audio.playToTheEnd(data.size() / 2);
    ASSERT_TRUE(pumpUntil([&] { return caption() == "Rec"; }));
    EXPECT_TRUE(audio.backend.record(Direction::playback).heardBytes == data);
    EXPECT_TRUE(prompt.texts().empty());

    // The next click starts a new recording.
    click();
    EXPECT_EQ(caption(), "Stop");
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 2u);
    click();
    EXPECT_EQ(caption(), "Play");
}

TEST_F(RecordButtonTest, StopDuringThePlaybackCutsItAndShowsRec)
{
    click();
    audio.capture(20000);
    click();
    click();
    ASSERT_EQ(caption(), "Stop.");
    audio.backend.advanceFrames(300);
    click();
    EXPECT_EQ(caption(), "Rec");
    ASSERT_TRUE(waitFor([&] { return !audio.backend.record(Direction::playback).open; }));
    EXPECT_LT(audio.backend.record(Direction::playback).heardBytes.size(), 40000u);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(RecordButtonTest, PlayWithoutAReadableRecording)
{
    struct Case {
        const char* name;
        bool garbage;  // a file that is not RIFF WAVE lies at the recording's path
        std::vector<std::string> texts;
    };
    for (const Case& c : {Case{"no file", false, {"Unable to open file"}},
                          Case{"not RIFF WAVE", true, {"Error descending into file", "Unable to open file"}}}) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        // The recording cannot be created there: Rec and Stop go on without a message.
        dlg->m_pathPrefix = (dir / "missing" / "song.wav").string();
        ASSERT_EQ(caption(), "Rec");
        click();
        EXPECT_EQ(caption(), "Stop");
        EXPECT_TRUE(labelShown());
        click();
        EXPECT_EQ(caption(), "Play");
        EXPECT_TRUE(prompt.texts().empty());

        if (c.garbage) {
            dlg->m_pathPrefix = (dir / "song.wav").string();
            writeFile(recording(), Bytes(64, 'x'));
        }
        click();
        EXPECT_EQ(prompt.texts(), c.texts);
        EXPECT_EQ(caption(), "Stop.");
        QCoreApplication::processEvents();
        EXPECT_EQ(caption(), "Stop.");
        click();
        EXPECT_EQ(caption(), "Rec");
        std::filesystem::remove(recording());
    }
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 0u);
    EXPECT_EQ(audio.backend.openedCount(Direction::playback), 0u);
}
