// The Rec button's cycle on a real main window (offscreen) with the virtual audio device:
// "Rec" -> "Stop" -> "Play" -> "Stop." -> "Rec", the end of a playback, and the failure rows.

#include "shell_fixture.h"

#include "shell/PlyraDesktop.h"
#include "shell/resource.h"

#include "tests/sound/sound_test_util.h"
#include "tests/sound/virtual_audio.h"
#include "tests/support/eventually_pumping.h"

#include <QCoreApplication>

#include <filesystem>

using namespace soundtest;
using testsupport::eventuallyPumping;

namespace {

class RecordButtonTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_FALSE(dir.empty());
        dlg->m_pathPrefix = (dir / "song.wav").string();
    }

    std::string caption() const { return field(IDC_REC); }
    bool labelShown() const { return dlg->getDlgItem(IDC_REC_LABEL)->isVisible(); }
    void click() { command(IDC_REC); }
    std::string recording() const { return (dir / "song.wavrec.pcm").string(); }

    VirtualAudio audio;
    TempDir temp{"plyra-sound"};
    const std::filesystem::path dir = temp.path();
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
    ASSERT_TRUE(eventually([&] { return readBytes(recording()).size() >= 46 + 8192; }));

    click();
    EXPECT_EQ(caption(), "Play");
    EXPECT_FALSE(labelShown());
    EXPECT_EQ(dlg->m_recordPending, 1);
    EXPECT_FALSE(audio.backend.record(Direction::capture).open);
    const Bytes file = readBytes(recording());
    ASSERT_EQ(file.size(), 46u + 10000u);
    const Bytes data(file.begin() + 46, file.end());
    EXPECT_TRUE(isTone(samples16(data)));

    CPlyraDesktop desktop(*dlg);
    EXPECT_EQ(desktop.status(), platform::desktop::PlaybackStatus::stopped);
    // The volume slider at its top: the take is heard as it was recorded, to the byte.
    dlg->m_volSlider.setPos(0);
    dlg->sendMessage(platform::ui::Message::notify(IDC_VOLUME_SLIDER, platform::ui::NM_CUSTOMDRAW));
    click();
    EXPECT_EQ(caption(), "Stop.");
    EXPECT_TRUE(audio.backend.record(Direction::playback).open);
    // The desktop hears the take play back, and it is the track.
    EXPECT_EQ(desktop.status(), platform::desktop::PlaybackStatus::playing);
    EXPECT_EQ(desktop.track().path, recording());
    EXPECT_EQ(desktop.track().title, "song.wavrec.pcm");
    EXPECT_EQ(desktop.track().lengthUs, 10000 / 2 * 1000000LL / 22050);

    // The playback ends by itself: the caption becomes "Rec" without a click, and every byte of
    // the recording was heard.
    audio.playToTheEnd(data.size() / 2);
    ASSERT_TRUE(eventuallyPumping([&] { return caption() == "Rec"; }));
    EXPECT_TRUE(audio.backend.record(Direction::playback).heardBytes == data);
    EXPECT_TRUE(eventuallyPumping([&] { return desktop.status() == platform::desktop::PlaybackStatus::stopped; }));
    EXPECT_TRUE(prompt.texts().empty());

    // The next click starts a new recording.
    click();
    EXPECT_EQ(caption(), "Stop");
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 2u);
    click();
    EXPECT_EQ(caption(), "Play");
}

// The input went on while the program did not take its sound: the clock moves in one step,
// before the recorder can read. Within the input's two-second buffer nothing is lost and Stop
// shows nothing; past it the sound beyond the buffer is lost, and Stop says how much.
TEST_F(RecordButtonTest, StopSaysHowMuchSoundTheInputLost)
{
    struct Case {
        std::uint64_t heldMs;
        std::vector<std::string> texts;
    };
    for (const Case& c :
         {Case{1900, {}},
          Case{3500, {"The recording is missing 1.5 s of sound: it could not be saved as fast as it came in."}}}) {
        SCOPED_TRACE(c.heldMs);
        prompt.clear();
        audio.backend.setBufferFrames(0);  // the capture's own two seconds
        click();
        ASSERT_EQ(caption(), "Stop");
        audio.capture(1000);
        audio.backend.advanceMs(c.heldMs);
        click();
        EXPECT_EQ(caption(), "Play");
        EXPECT_EQ(prompt.texts(), c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(prompt.messages().at(0).style, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
        }
        click();  // "Play" -> "Stop."
        click();  // -> "Rec"
        ASSERT_EQ(caption(), "Rec");
    }
}

// A take whose input goes away (its sound server ended) ends with what it had recorded, one box
// says why, and the button reads what its next press does: "Play" plays the take back.
TEST_F(RecordButtonTest, ATakeWhoseInputGoesAwayEndsAndTheButtonReadsPlay)
{
    audio.backend.setTransferFailureAfter(4500);  // in the fifth buffer
    click();
    ASSERT_EQ(caption(), "Stop");
    audio.capture(4500);
    audio.backend.advanceFrames(250);  // the read that fails
    ASSERT_TRUE(eventuallyPumping([&] { return caption() != "Stop"; }));
    EXPECT_EQ(caption(), "Play");
    EXPECT_FALSE(labelShown());
    EXPECT_EQ(dlg->m_recordPending, 1);
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_EQ(prompt.texts()[0].rfind("The recording stopped. ", 0), 0u) << prompt.texts()[0];
    EXPECT_GE(readBytes(recording()).size(), 46u + 4500 * 2);
    click();  // plays the take back
    EXPECT_EQ(caption(), "Stop.");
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
    ASSERT_TRUE(eventually([&] { return !audio.backend.record(Direction::playback).open; }));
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
    const std::string unable = "Unable to open file '" + (dir / "other.wavrec.pcm").string() + "'";
    for (const Case& c : {Case{"no file", false, {unable + ": No such file or directory"}},
                          Case{"not RIFF WAVE", true, {"Error descending into file", unable}}}) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        // A take beside song.wav, then another file opened: Play looks beside that one.
        dlg->m_pathPrefix = (dir / "song.wav").string();
        ASSERT_EQ(caption(), "Rec");
        click();
        EXPECT_EQ(caption(), "Stop");
        click();
        EXPECT_EQ(caption(), "Play");
        EXPECT_TRUE(prompt.texts().empty());

        dlg->m_pathPrefix = (dir / "other.wav").string();
        if (c.garbage) writeBytes(dir / "other.wavrec.pcm", Bytes(64, 'x'));
        click();
        EXPECT_EQ(prompt.texts(), c.texts);
        EXPECT_EQ(caption(), "Stop.");
        QCoreApplication::processEvents();
        EXPECT_EQ(caption(), "Stop.");
        click();
        EXPECT_EQ(caption(), "Rec");
        std::filesystem::remove(dir / "other.wavrec.pcm");
    }
    EXPECT_EQ(audio.backend.openedCount(Direction::playback), 0u);
}

TEST_F(RecordButtonTest, RecThatCannotRecordShowsOneBoxAndStaysAtRec)
{
    std::filesystem::create_directory(recording());  // a folder in the file's place
    click();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Unable to open file '" + recording() + "': Is a directory"});
    EXPECT_EQ(caption(), "Rec");
    EXPECT_FALSE(labelShown());
    EXPECT_EQ(dlg->m_recordPending, 0);
    EXPECT_TRUE(std::filesystem::is_directory(recording()));

    std::filesystem::remove(recording());
    writeBytes(recording(), Bytes(10, 1));  // the previous take
    audio.backend.setOpenFailure(platform::audio::DeviceStatus::no_device);
    prompt.clear();
    click();
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"No sound input device: virtual device: cannot be opened (injected failure)"});
    EXPECT_EQ(caption(), "Rec");
    EXPECT_FALSE(labelShown());
    EXPECT_EQ(readBytes(recording()), Bytes(10, 1));
}

TEST_F(RecordButtonTest, PlaybackWithNoOutputDeviceSaysSo)
{
    click();
    audio.capture(2000);
    click();
    ASSERT_EQ(caption(), "Play");
    audio.backend.setOpenFailure(platform::audio::DeviceStatus::no_device);
    click();
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"No sound output device: virtual device: cannot be opened (injected failure)"});
    EXPECT_EQ(caption(), "Stop.");
    click();
    EXPECT_EQ(caption(), "Rec");
}
