// Open: the file dialog, the playlist, the two playback paths and the time display.

#include "media_fixture.h"

#include "shell/resource.h"

#include <unistd.h>

using namespace platform::ui;
using platform::media::MediaOp;

namespace {

TEST_F(ScriptedMediaTest, DialogShowsTheFiltersAndCancelChangesNothing)
{
    // nullopt stands for a cancelled dialog. The command must then return before it touches the
    // playlist, m_loaded or the engine, which the checks below read one by one.
    prompt.answerOpenFile(std::nullopt);
    command(IDC_OPEN);
    ASSERT_EQ(prompt.fileDialogs().size(), 1u);
    EXPECT_EQ(prompt.fileDialogs()[0].filter, "All Files(*.*)|*.*|PCM Files(*.pcm)|*.pcm|WAV Files(*.wav)|*.wav|MP3 "
                                              "Files (*.mp3)|*.mp3|AVI Files(*.avi)|*.avi|");
    EXPECT_EQ(prompt.fileDialogs()[0].selectedFilter, 0);
    EXPECT_EQ(dlg->m_playCount, 0);
    EXPECT_EQ(dlg->m_loaded, 0);
    EXPECT_EQ(engine.last(), nullptr);
}

TEST_F(ScriptedMediaTest, OpenLoadsTheMediumAndShowsItsLength)
{
    // The length and the byte count differ, so a mix-up between m_lengthMs and m_fileBytes would
    // show.
    const std::string path = file("song.mp3", 61500, 1234);
    open(path);
    ASSERT_NE(media(), nullptr);
    EXPECT_EQ(media()->request().path, path);
    EXPECT_EQ(media()->request().style, 0xC00Au);
    EXPECT_EQ(dlg->m_curPath, path);
    EXPECT_EQ(dlg->m_fileName, "song.mp3");
    EXPECT_EQ(dlg->m_fileExt, "mp3");
    EXPECT_EQ(dlg->m_title, "song");
    EXPECT_EQ(dlg->m_fileBytes, 1234);
    EXPECT_EQ(dlg->m_loaded, 1);
    EXPECT_EQ(dlg->m_lengthMs, 61500);
    // 61500 ms is one whole minute with 1500 ms left over, which shows as 1 second; the half
    // second is dropped.
    EXPECT_EQ(field(IDC_TOTAL_MIN), "1");
    EXPECT_EQ(field(IDC_TOTAL_SEC), "1");
    EXPECT_EQ(field(IDC_TITLE), "SONG");
    EXPECT_EQ(dlg->m_posSlider.getRangeMax(), 61500);
    EXPECT_EQ(dlg->m_volSlider.getRangeMax(), 1000);
    // The slider runs from loudest at 0 to silent at 1000, so its position and the volume agree at
    // the midpoint alone: 1000 - 500 = 500.
    EXPECT_EQ(dlg->m_volSlider.getPos(), 500);
    EXPECT_EQ(dlg->m_chkSound.getCheck(), BST_CHECKED);
    EXPECT_EQ(media()->volume(), 500);
    // The format fields now show what the window set when it opened.
    EXPECT_EQ(field(IDC_CHANNELS), "1");
    EXPECT_EQ(field(IDC_BITS), "16");
    EXPECT_EQ(field(IDC_KHZ), "8");
    EXPECT_TRUE(dlg->hasTimer(0));
    EXPECT_FALSE(media()->isPlaying());  // Auto is clear
    // The process now stands in the file's folder.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Path equality compares text while getcwd returns the resolved path, so the temporary folder
    // must not be reached through a symbolic link.
    EXPECT_EQ(std::filesystem::path(cwd), folder);
}

TEST_F(ScriptedMediaTest, TotalTimeIsWholeMinutesAndSeconds)
{
    // 59999 stays at 59 because seconds are cut, not rounded, and 3600000 stays at 60 because
    // minutes do not roll over into hours. The zero case comes after it, so minutes left over from
    // the medium before would be noticed.
    struct Case {
        std::int32_t ms;
        const char* min;
        const char* sec;
    } cases[] = {{61500, "1", "1"}, {59999, "0", "59"}, {999, "0", "0"}, {3600000, "60", "0"}, {0, "0", "0"}};
    int i = 0;
    for (const Case& c : cases) {
        open(file("m" + std::to_string(i++) + ".wav", c.ms));
        EXPECT_EQ(field(IDC_TOTAL_MIN), c.min) << c.ms;
        EXPECT_EQ(field(IDC_TOTAL_SEC), c.sec) << c.ms;
    }
}

TEST_F(ScriptedMediaTest, OnlyLowerCasePcmIsRawPcm)
{
    // The extension is what follows the last dot, compared with its case. A raw file has to come
    // last, since the checks after the loop rely on it.
    struct Case {
        const char* name;
        int isPcm;
    } cases[] = {{"a.pcm", 1}, {"b.PCM", 0}, {"c.wav", 0}, {"noext", 0}, {"d.x.pcm", 1}};
    for (const Case& c : cases) {
        // The engine's list keeps closed windows too, so it grows by one per media file and stays
        // level for a raw one.
        const std::size_t before = engine.windows().size();
        open(file(c.name));
        EXPECT_EQ(dlg->m_isPcm, c.isPcm) << c.name;
        // A raw PCM file gets no media window; the one before it was closed.
        EXPECT_EQ(engine.windows().size(), before + (c.isPcm ? 0 : 1)) << c.name;
        if (c.isPcm) {
            EXPECT_EQ(dlg->m_hMedia, platform::media::kNullMedia);
        }
    }
    EXPECT_EQ(dlg->m_fileExt, "pcm");
    // This holds because the last case is raw: opening it closes the medium before and makes no
    // window of its own.
    for (auto* w : engine.windows())
        EXPECT_TRUE(w->closed());  // every earlier medium was released
}

TEST_F(ScriptedMediaTest, PlaylistGrowsByOneEntryPerOpenUpToTwoHundred)
{
    const std::string same = file("same.mp3", 1000);
    open(same);
    open(same);
    EXPECT_EQ(dlg->m_playCount, 2);
    EXPECT_EQ(dlg->m_playlist[0], same);
    EXPECT_EQ(dlg->m_playlist[1], same);
    const std::string other = file("other.mp3", 2000);
    // Opening the same path again still appends, and the loop ends only because of that.
    while (dlg->m_playCount < CPlyraDlg::kPlaylistSize)
        open(same);
    open(other);  // the 201st: opened, not appended
    EXPECT_EQ(dlg->m_playCount, CPlyraDlg::kPlaylistSize);
    EXPECT_EQ(dlg->m_playlist[CPlyraDlg::kPlaylistSize - 1], same);
    EXPECT_EQ(dlg->m_curPath, other);
    EXPECT_EQ(media()->request().path, other);
    EXPECT_EQ(dlg->m_lengthMs, 2000);
}

TEST_F(ScriptedMediaTest, AutoPlaysRightAfterOpening)
{
    dlg->m_chkAuto.click();
    EXPECT_EQ(dlg->m_autoPlay, 1);
    open(file("auto.mp3", 5000));
    EXPECT_TRUE(media()->isPlaying());
    EXPECT_EQ(dlg->m_playing, 1);
    dlg->m_chkAuto.click();
    EXPECT_EQ(dlg->m_autoPlay, 0);
    // The first medium was playing, so m_playing must be put back to 0 by this Open itself.
    open(file("manual.mp3", 5000));
    EXPECT_FALSE(media()->isPlaying());
    EXPECT_EQ(dlg->m_playing, 0);
}

TEST_F(ScriptedMediaTest, UnreadableFileStopsTheOpenWithAMessage)
{
    // The path is built by hand because file() would create the file.
    const std::string missing = (folder / "gone.mp3").string();
    open(missing);
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_NE(prompt.texts()[0].find("gone.mp3"), std::string::npos);
    // What Open set before measuring stays; nothing was loaded.
    EXPECT_EQ(dlg->m_playCount, 1);
    EXPECT_EQ(dlg->m_curPath, missing);
    EXPECT_EQ(dlg->m_loaded, 0);
    EXPECT_EQ(engine.last(), nullptr);
}

TEST_F(ScriptedMediaTest, PendingRecordingOpensWithoutTheDialog)
{
    const std::string song = file("song.wav", 8000);
    open(song);
    // Kept now, because media() returns the newest window and will mean the recording's after the
    // next Open.
    auto* before = media();
    command(IDC_PLAY);
    dlg->m_recordPending = 1;  // as the Rec button leaves it after a recording
    const std::size_t dialogs = prompt.fileDialogs().size();
    command(IDC_OPEN);
    EXPECT_EQ(prompt.fileDialogs().size(), dialogs);
    EXPECT_EQ(dlg->m_recordPending, 0);
    EXPECT_EQ(dlg->m_title, "REC");
    EXPECT_EQ(field(IDC_TITLE), "REC");
    // No separator: the recording lies beside the last file, its name directly after.
    EXPECT_EQ(dlg->m_curPath, song + "rec.pcm");
    // The name ends in .pcm, yet it goes to a media window: the file that was current before
    // decides the path, and song.wav was not raw.
    EXPECT_EQ(media()->request().path, song + "rec.pcm");
    EXPECT_EQ(dlg->m_playCount, 1);
    EXPECT_EQ(dlg->m_fileName, "song.wav");
    EXPECT_TRUE(before->closed());  // the medium before does not play on out of reach
    EXPECT_EQ(dlg->m_playing, 0);
}

TEST_F(ScriptedMediaTest, PendingRecordingAfterRawPcmMakesNoMediaWindow)
{
    const std::string voice = file("voice.pcm");
    open(voice);
    ASSERT_EQ(dlg->m_isPcm, 1);
    file("voice.pcmrec.pcm");  // the take, beside it
    dlg->m_recordPending = 1;
    command(IDC_OPEN);
    EXPECT_EQ(dlg->m_isPcm, 1);
    EXPECT_EQ(engine.last(), nullptr);
    EXPECT_EQ(dlg->m_title, "REC");
    // On the raw path m_fileName takes the whole path of the take, whereas after a media file it
    // keeps the old name.
    EXPECT_EQ(dlg->m_fileName, voice + "rec.pcm");  // what Play loads now
}

TEST_F(ScriptedMediaTest, PlayWithARecordingPendingOpensItFirst)
{
    open(file("a.mp3", 4000));
    // The engine is given a length for the take but no such file is written; the media path opens
    // it all the same.
    engine.setLength((folder / "a.mp3").string() + "rec.pcm", 3000);
    dlg->m_recordPending = 1;
    // One command does both steps: it opens the take, clearing the pending mark, and then starts
    // it.
    command(IDC_PLAY);
    EXPECT_EQ(dlg->m_recordPending, 0);
    EXPECT_EQ(dlg->m_curPath, (folder / "a.mp3").string() + "rec.pcm");
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(media()->isPlaying());
}

}  // namespace
