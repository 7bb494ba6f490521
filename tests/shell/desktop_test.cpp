// The window as the desktop drives it: files dropped on the real widget, and the controls the
// session bus offers, each one the window's own command.

#include "media_fixture.h"

#include "shell/PlyraDesktop.h"
#include "shell/resource.h"

#include "platform/desktop/dropped_files.h"
#include "platform/ui/detail/window_access.h"
#include "tests/support/eventually_pumping.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <functional>

using platform::desktop::PlaybackStatus;

namespace {

// Puts a CPlyraDesktop and a DroppedFiles on top of the scripted main window and checks both ways
// in from the desktop. A drop travels as Qt events to a widget, through DroppedFiles and its
// callback into openFiles; the bus tests call the player's methods directly. The results are read
// from the dialog's members, the scripted medium and the recorded prompts. The player speaks in
// microseconds and a volume from 0 to 1, while the medium uses milliseconds and thousandths.
class DesktopWindowTest : public ScriptedMediaTest {
protected:
    void SetUp() override
    {
        // The base goes first because both helpers are built on *dlg.
        ScriptedMediaTest::SetUp();
        player = std::make_unique<CPlyraDesktop>(*dlg);
        drops = std::make_unique<platform::desktop::DroppedFiles>(
            *dlg, [this](const std::vector<std::string>& files) { player->openFiles(files); });
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the drop callback uses player, and player was built on the
        // dialog that the base then tears down.
        drops.reset();
        player.reset();
        ScriptedMediaTest::TearDown();
    }

    // Drags `urls` onto `target` and drops them there, as the desktop delivers a drop; true
    // when the window accepted the drag. The files open once the drop has ended.
    bool drop(QWidget* target, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // A refused drag gets no drop event, just as a desktop would not deliver one.
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        // The files open after the drop event has returned, so the event loop must run once before
        // a test looks. Without this the checks would still see the state before the drop.
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }

    QWidget* window() const { return platform::ui::detail::qtWidget(dlg.get()); }
    QWidget* control(int id) const { return platform::ui::detail::qtWidget(dlg->getDlgItem(id)); }

    std::unique_ptr<CPlyraDesktop> player;
    std::unique_ptr<platform::desktop::DroppedFiles> drops;
};

TEST_F(DesktopWindowTest, DroppedFilesOpenAndTheFirstPlaysWhereverTheyAreDropped)
{
    // 0 stands for the window itself. The id goes into the file names, so the second round cannot
    // pass on files left from the first.
    for (const int target : {0, IDC_STRETCH}) {
        SCOPED_TRACE(target == 0 ? "on the window" : "on a field");
        const std::string first = file("first" + std::to_string(target) + ".mp3", 5000);
        const std::string second = file("second" + std::to_string(target) + ".wav", 3000);
        const int before = dlg->m_playCount;
        ASSERT_TRUE(
            drop(target == 0 ? window() : control(target), {QUrl::fromLocalFile(QString::fromStdString(first)),
                                                            QUrl::fromLocalFile(QString::fromStdString(second))}));
        ASSERT_NE(media(), nullptr);
        // media() is the engine's last window, so finding the first path here shows that the
        // second file was only put on the playlist.
        EXPECT_EQ(media()->request().path, first);
        EXPECT_TRUE(media()->isPlaying());
        EXPECT_EQ(dlg->m_curPath, first);
        EXPECT_EQ(dlg->m_title, "first" + std::to_string(target));
        ASSERT_EQ(dlg->m_playCount, before + 2);
        // Both files are appended behind what was there: the second round's entries follow the two
        // from the first.
        EXPECT_EQ(dlg->m_playlist[static_cast<std::size_t>(before)], first);
        EXPECT_EQ(dlg->m_playlist[static_cast<std::size_t>(before + 1)], second);
        EXPECT_EQ(player->status(), PlaybackStatus::playing);
        EXPECT_EQ(field(IDC_STRETCH), "0") << "the drop reached the field as text";
    }
    EXPECT_TRUE(prompt.messages().empty());
}

// A stream dropped (a link from a browser) opens as its URL; anything that is neither a local
// file nor a stream the media engine reads is refused whole.
TEST_F(DesktopWindowTest, DroppedStreamsOpenAsTheirUrlsAndAnythingElseIsRefused)
{
    const std::string local = file("song.mp3", 5000);
    const QList<QList<QUrl>> refused = {
        {QUrl::fromLocalFile(QString::fromStdString(local)), QUrl(QStringLiteral("gopher://host/song.mp3"))},
        {QUrl(QStringLiteral("mailto:someone@localhost"))},
        {QUrl::fromEncoded(QByteArray::fromStdString("file://" + local + "%00.txt"))},  // opens `local`
        {QUrl(QStringLiteral("file:song.mp3"))},   // whatever is in the window's folder
        {QUrl(QStringLiteral("https:song.mp3"))},  // no stream's URL: a file name there too
        {},
    };
    for (const QList<QUrl>& urls : refused) {
        EXPECT_FALSE(drop(window(), urls)) << urls.size() << " URLs";
        EXPECT_EQ(media(), nullptr);
        EXPECT_EQ(dlg->m_playCount, 0);
    }
    const std::string stream = "https://localhost/radio/song.mp3?session=1";
    EXPECT_TRUE(drop(window(), {QUrl(QString::fromStdString(stream))}));
    ASSERT_TRUE(testsupport::eventuallyPumping([&] { return media() != nullptr; }));
    EXPECT_EQ(media()->request().path, stream);
    EXPECT_EQ(dlg->m_title, "song");
    EXPECT_EQ(field(IDC_TOTAL_MIN), "");  // no length known: no total
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DesktopWindowTest, AMissingFileGivesOpensFileErrorAndPlaysNothing)
{
    // The path is put together by hand because file() would create the file.
    const std::string missing = (folder / "gone.mp3").string();
    player->openFiles({missing});
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_EQ(prompt.texts()[0], "'" + missing + "': No such file or directory");
    EXPECT_EQ(media(), nullptr);
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
}

// The sound output goes away while a medium plays (its sound server ended): it stops as at its
// end, one box says so with the output's words, the bus says Stopped, and Play plays it again.
TEST_F(DesktopWindowTest, AMediumWhoseOutputGoesAwayStopsWithOneBoxAndPlaysAgain)
{
    open(file("song.mp3", 5000));
    command(IDC_PLAY);
    media()->advance(1000);
    tick();
    ASSERT_EQ(player->status(), PlaybackStatus::playing);
    media()->loseOutput("pa_stream_writable_size() failed: Connection terminated");
    tick();
    tick();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{
                                  "No sound output device: pa_stream_writable_size() failed: Connection terminated"});
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
    command(IDC_PLAY);
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(DesktopWindowTest, BusControlsAreTheWindowsButtons)
{
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
    EXPECT_TRUE(player->track().path.empty());
    player->play();  // nothing open: nothing happens, no dialog
    player->previous();
    EXPECT_TRUE(prompt.fileDialogs().empty());

    const std::string path = file("song.mp3", 61500);
    player->openFiles({path});
    ASSERT_NE(media(), nullptr);
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    const auto track = player->track();
    EXPECT_EQ(track.path, path);
    EXPECT_EQ(track.title, "song.mp3");  // no tags: the file name
    EXPECT_EQ(track.lengthUs, 61500000);
    EXPECT_TRUE(player->canSeek());

    // Play while playing would start the file over from the window's button: not from the bus.
    media()->advance(2000);
    player->play();
    EXPECT_EQ(media()->position(), 2000);
    EXPECT_EQ(player->positionUs(), 2000000);

    player->pause();
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    EXPECT_FALSE(media()->isPlaying());
    player->pause();  // already paused: stays paused
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    player->playPause();
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(media()->position(), 2000);

    // The position slider's release, at the place asked for.
    player->setPosition(30000000);
    EXPECT_EQ(media()->position(), 30000);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 30000);

    player->setVolume(0.8);
    EXPECT_EQ(media()->volume(), 800);
    EXPECT_DOUBLE_EQ(player->volume(), 0.8);

    player->stop();
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
    EXPECT_FALSE(media()->isPlaying());
    EXPECT_EQ(media()->position(), 0);

    // Another file is another track. Previous is the window's Previus: the playlist's entry
    // under its cursor (the first file) becomes the current path and plays.
    const int number = player->track().number;
    player->openFiles({file("other.wav", 3000)});
    EXPECT_NE(player->track().number, number);
    player->stop();
    player->previous();
    EXPECT_EQ(dlg->m_curPath, path);
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    // The window keeps its media window, and with it the medium that plays: that is the track.
    EXPECT_EQ(player->track().path, media()->request().path);
    EXPECT_NE(player->track().path, path);
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(DesktopWindowTest, TheStatusIsWhatIsHeardAndEveryJumpIsCounted)
{
    const std::string path = file("song.mp3", 20000);
    player->openFiles({path});
    ASSERT_EQ(player->status(), PlaybackStatus::playing);
    media()->setTags({"A Title", "An Artist", "An Album"});
    const auto track = player->track();
    EXPECT_EQ(track.title, "A Title");
    EXPECT_EQ(track.artist, "An Artist");
    EXPECT_EQ(track.album, "An Album");
    media()->advance(3000);

    // The menu's Pause and Stop, which leave the window's own flags as they were.
    command(ID_PLAY_PAUSE);
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    player->play();  // goes on where it was held
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_EQ(media()->position(), 3000);
    command(ID_PLAY_STOP);
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
    EXPECT_EQ(dlg->m_playing, 1);
    player->play();
    EXPECT_EQ(player->status(), PlaybackStatus::playing);

    // Every jump of the position, whoever makes it.
    media()->advance(8000);
    struct Jump {
        const char* name;
        std::function<void()> make;
    } jumps[] = {
        {"forward", [&] { command(IDC_FORWARD); }},
        {"BACK", [&] { command(IDC_BACK); }},
        {"the slider's release",
         [&] {
             dlg->m_posSlider.setPos(4000);
             send(platform::ui::Message::notify(IDC_POS_SLIDER, platform::ui::NM_RELEASEDCAPTURE));
         }},
        {"a position from the bus", [&] { player->setPosition(6000000); }},
        {"Play while playing", [&] { command(IDC_PLAY); }},
        {"Previous", [&] { player->previous(); }},
    };
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.name);
        const std::uint64_t before = player->positionJumps();
        jump.make();
        EXPECT_EQ(player->positionJumps(), before + 1);
    }
    const std::uint64_t before = player->positionJumps();
    media()->advance(1000);
    tick();
    EXPECT_EQ(player->positionJumps(), before) << "playing on is no jump";

    // A position at the very end ends the medium as playing to it does, with Repeat too.
    player->setPosition(20000000);
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
    tick();
    EXPECT_EQ(dlg->m_playing, 0);
    player->setRepeat(true);
    EXPECT_EQ(dlg->m_repeat, 1);
    EXPECT_TRUE(player->repeats());
    player->setRepeat(true);  // already on: no second click
    EXPECT_EQ(dlg->m_repeat, 1);
    player->play();
    player->setPosition(20000000);
    const std::uint64_t atEnd = player->positionJumps();
    tick();
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_EQ(media()->position(), 0);
    EXPECT_EQ(player->positionJumps(), atEnd + 1) << "the repeat goes back to the start";
    command(IDC_REPEAT);
    EXPECT_FALSE(player->repeats());
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(DesktopWindowTest, PauseHoldsWhatAWindowSkipPlaysFromTheStoppedState)
{
    open(file("song.mp3", 20000));  // the Auto box clear: loaded, not played
    ASSERT_EQ(player->status(), PlaybackStatus::stopped);
    command(IDC_FORWARD);  // plays, whatever the state
    ASSERT_EQ(player->status(), PlaybackStatus::playing);
    player->pause();
    EXPECT_EQ(player->status(), PlaybackStatus::paused);
    EXPECT_TRUE(media()->isPaused());
    player->play();
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_EQ(media()->position(), 5000);
}

TEST_F(DesktopWindowTest, NoSoundOutputIsSaidAtPlayAndNothingCounts)
{
    engine.setMissingOutput("no sound server answers");
    const std::string path = file("song.mp3", 20000);
    player->openFiles({path});
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"No sound output device: no sound server answers"});
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(dlg->m_animRunning, 0);
    EXPECT_FALSE(media()->isPlaying());
    EXPECT_EQ(player->status(), PlaybackStatus::stopped);
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "0");
    engine.setMissingOutput(std::nullopt);
    command(IDC_PLAY);
    EXPECT_EQ(player->status(), PlaybackStatus::playing);
    EXPECT_EQ(prompt.texts().size(), 1u);
}

}  // namespace
