// Getting media in: the Open command and the media window it makes for a path.

#include "shell/FileLength.h"
#include "shell/FileName.h"
#include "shell/PlyraDlg.h"
#include "shell/RawPcmHeader.h"
#include "shell/resource.h"

#include "platform/media/media_window.h"
#include "platform/media/stream_url.h"
#include "platform/mm/file_error.h"
#include "platform/trace/trace.h"
#include "platform/ui/prompt.h"
#include "wave/RawPcmFile.h"

#include <filesystem>
#include <system_error>
#include <utility>

using namespace platform::ui;
namespace media = platform::media;

namespace {

constexpr std::uint32_t kMediaStyle = 0xC00A;  // no open command, no error boxes, no menu, no play bar
constexpr const char* kOpenFilter =
    "All Files(*.*)|*.*|PCM Files(*.pcm)|*.pcm|WAV Files(*.wav)|*.wav|MP3 Files (*.mp3)|*.mp3|AVI Files(*.avi)|*.avi|";

// The text after the last point of the file name; empty when there is none.
std::string extensionOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// The file name cut before its last point.
std::string titleOf(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

void CPlyraDlg::ReleaseMedium(ReleaseSteps steps)
{
    StopAnimation();
    if (steps.stopFirst) StopAndRewind();
    if (steps.closeWindow) media::close(m_hMedia);
    ForgetLiveSettings();
    killTimer(0);
    m_hMedia = media::kNullMedia;
    m_posSlider.setPos(0);
    m_elapsedMin = 0;
    m_elapsedSecShown = 0;
    m_totalMin = 0;
    m_totalSec = 0;
    updateData(false);
}

void CPlyraDlg::ForgetMedium()
{
    StopAnimation();
    media::close(m_hMedia);
    ForgetLiveSettings();
    killTimer(0);
    m_hMedia = media::kNullMedia;
    m_mediaWnd = media::kNullMedia;
    m_loaded = 0;
    m_playing = 0;
    m_paused = 0;
    m_mediaRunning = 0;
    m_title.clear();
    m_lengthMs = 0;
    m_elapsed = 0.0;
    m_elapsedSec = 0;
    m_elapsedMin = 0;
    m_elapsedSecShown = 0;
    m_totalMin = 0;
    m_totalSec = 0;
    m_posSlider.setRange(0, 0, true);
    m_posSlider.setPos(0);
    updateData(false);
}

bool CPlyraDlg::MeasureIntoFileBytes(const std::string& path)
{
    std::string error;
    const auto bytes = MeasureFile(path, error);
    if (!bytes) {
        appMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    m_fileBytes = *bytes;
    return true;
}

void CPlyraDlg::OnOpen()
{
    if (m_recordPending == 1) {
        OpenRecording();
        return;
    }
    if (m_stretchPending == 1) {
        OpenStretched();
        return;
    }
    OpenFileRequest request;
    request.filter = kOpenFilter;
    request.selectedFilter = 0;
    request.owner = this;
    const auto chosen = prompt().openFile(request);
    if (!chosen || chosen->empty()) return;
    OpenChosen(*chosen);
}

void CPlyraDlg::OpenAndPlay(const std::vector<std::string>& paths)
{
    if (paths.empty()) return;
    if (m_speedJob.Running()) {
        // Nothing replaces the sound being re-timed, nor opens the file being written, before
        // the run's end.
        platform::trace("'%s' waits for the speed change's end", paths.front().c_str());
        m_waitingFromOutside = paths;
        return;
    }
    if (media::isStreamUrl(paths.front())) {
        m_recordPending = 0;
        m_stretchPending = 0;
        if (OpenStream(paths.front()) && m_autoPlay == 0) OnPlay();
        return;
    }
    // A file from outside that cannot be opened says why, as Open does, and changes nothing:
    // what played plays on, under its own title.
    std::string error;
    if (!MeasureFile(paths.front(), error)) {
        appMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A file given from outside is what the user wants now, not a recording or speed change
    // waiting for the next Open.
    m_recordPending = 0;
    m_stretchPending = 0;
    // The first file opens; the others join the playlist after it, in their order.
    if (!OpenChosen({paths.front()})) return;
    for (std::size_t i = 1; i < paths.size() && m_playCount < kPlaylistSize; ++i)
        m_playlist[static_cast<std::size_t>(m_playCount++)] = paths[i];
    if (m_autoPlay == 0) OnPlay();
}

void CPlyraDlg::OpenWaitingFromOutside()
{
    if (m_waitingFromOutside.empty() || m_speedJob.Running()) return;
    const std::vector<std::string> paths = std::exchange(m_waitingFromOutside, {});
    OpenAndPlay(paths);
}

bool CPlyraDlg::OpenChosen(const std::vector<std::string>& chosen)
{
    // The file dialog leaves the process in the chosen file's folder: the raw PCM path loads the
    // bare file name from there.
    std::error_code ec;
    std::filesystem::current_path(std::filesystem::path(chosen.front()).parent_path(), ec);

    for (const std::string& path : chosen) {
        m_curPath = path;
        // The playlist keeps the first 200 files opened; later ones still open.
        if (m_playCount < kPlaylistSize) {
            m_playlist[static_cast<std::size_t>(m_playCount)] = path;
            ++m_playCount;
        }
    }
    const std::string name = FileNameOf(m_curPath);
    EndTempoNotice();
    m_title = titleOf(name);
    m_pathPrefix = m_curPath;
    updateData(false);

    if (!MeasureIntoFileBytes(m_curPath)) return false;

    if (m_loaded == 1) ReleaseMedium({.stopFirst = true, .closeWindow = true});

    m_fileExt = extensionOf(name);
    m_isPcm = m_fileExt == "pcm" ? 1 : 0;
    // A .pcm that is a WAV file of another format than 16-bit PCM (24-bit, float, A-law, ...) is
    // decoded as a WAV file is, on the media path: read as raw samples it would be noise.
    if (m_isPcm == 1 && IsWaveOfAnotherFormat(m_curPath)) m_isPcm = 0;
    m_fileName = name;
    m_wave.m_name = m_fileName;
    m_rawLengthUs = 0;
    if (m_isPcm == 1) {
        // A take saved as .pcm shows its own format at once; Play reads the header again.
        std::optional<StretchWaveFormat> header;
        try {
            header = TakeRawPcmHeader();
        } catch (const platform::mm::FileError&) {
            // Just measured, now unreadable: Play reads it again and says why.
        }
        RawLengthAtOpen(header);
    }
    return FinishOpen(m_isPcm == 0);
}

bool CPlyraDlg::FinishOpen(bool mediaWindow)
{
    if (mediaWindow) {
        if (m_firstOpen == 0) StopAndRewind();
        if (!CreateMediaWindow(m_curPath)) return false;
    }
    m_playing = 0;
    m_paused = 0;
    m_loaded = 1;
    if (m_autoPlay == 1) OnPlay();
    return true;
}

bool CPlyraDlg::OpenStream(const std::string& url)
{
    // As a file opens, but nothing of it is on the disk: nothing to measure, no folder to go
    // to, and the takes stay beside the last file opened.
    if (m_playCount < kPlaylistSize) m_playlist[static_cast<std::size_t>(m_playCount++)] = url;
    EndTempoNotice();
    if (m_loaded == 1) ReleaseMedium({.stopFirst = true, .closeWindow = true});
    m_curPath = url;
    m_fileName = media::streamName(url);
    m_title = titleOf(m_fileName);
    m_fileExt = extensionOf(m_fileName);
    m_isPcm = 0;
    m_fileBytes = 0;
    m_rawLengthUs = 0;
    updateData(false);
    return FinishOpen(true);
}

void CPlyraDlg::OpenRecording()
{
    // The medium before is let go here. It is closed rather than only dropped: a dropped window
    // could go on playing with no control left to stop it; so is a raw file or a re-timed
    // result, which the take replaces.
    if (m_loaded == 1) ReleaseMedium({.stopFirst = m_isPcm != 0, .closeWindow = true});
    m_curPath = RecordingPath();
    EndTempoNotice();
    m_title = "REC";
    m_recordPending = 0;
    // The fields show the take's own format (its header's channels and rate), whichever path
    // plays it; a take that cannot be read says so when it is measured or played.
    std::optional<StretchWaveFormat> header;
    try {
        header = RawPcmHeader(m_curPath);
    } catch (const platform::mm::FileError&) {
    }
    TakeResultFormat(header);
    if (m_isPcm != 0) {
        // On the raw PCM path the take is what Play loads now, whatever was current before (a raw
        // file, a re-timed result): it plays its data in its header's format.
        if (!MeasureIntoFileBytes(m_curPath)) return;
        m_fileName = m_curPath;
        m_wave.m_name = m_fileName;
        m_fileExt = "pcm";
        RawLengthAtOpen(header);
        updateData(false);
    }
    // Open has opened the take even when no file was opened before it: Play plays it.
    FinishOpen(m_isPcm == 0);
}

void CPlyraDlg::OpenStretched()
{
    m_isPcm = 1;
    if (m_loaded == 1) ReleaseMedium({.stopFirst = true});  // the speed buttons closed the media window already
    m_fileName = ResultPath();
    m_rawLengthUs = 0;
    m_curPath = m_fileName;
    // A result still being written is measured (and played) where it is written.
    if (m_stretched.mapping()) {
        m_fileBytes = std::int64_t(m_stretched.mapping()->fileBytes());
    } else if (!MeasureIntoFileBytes(m_fileName)) {
        return;
    }
    m_wave.m_name = m_fileName;
    m_stretchPending = 0;
    m_fileExt = "pcm";
    m_playing = 0;
    m_paused = 0;
    OnPlay();  // whatever the Auto box says
}

bool CPlyraDlg::CreateMediaWindow(std::string path)
{
    if (m_hMedia != media::kNullMedia) StopAndRewind();
    m_curPath = path;
    media::registerClass();
    killTimer(0);
    setTimer(0, 1000);
    // An existing media window stays and keeps its medium.
    const bool created = m_hMedia == media::kNullMedia && m_mediaRunning == 0;
    if (created) {
        m_hMedia = media::create(m_animate.ownerKey(), kMediaStyle, m_curPath);
        media::showMaximized(m_hMedia);
    }
    m_volSlider.setRange(0, 1000, true);
    m_volSlider.setPos(500);
    m_chkSound.setCheck(BST_CHECKED);
    m_mediaWnd = m_hMedia;
    media::repaint(m_mediaWnd);
    media::setTimeFormat(m_hMedia, "ms");
    m_lengthMs = media::getLength(m_hMedia);
    m_totalSec = (m_lengthMs / 1000) % 60;
    m_totalMin = (m_lengthMs / 1000 - m_totalSec) / 60;
    m_posSlider.setRange(0, m_lengthMs, true);
    // An arrow key or a notch of the wheel seeks five seconds, as BACK and forward do.
    m_posSlider.setLineSize(5000);
    m_posSlider.setWheelStep(5000);
    m_posSlider.setPos(0);
    updateData(false);
    HandLevel(m_volumeLevel);
    m_firstOpen = 0;

    // A file that cannot be played says so once, and nothing of it stays to count or animate.
    const std::string reason = created ? media::getError(m_hMedia) : std::string();
    if (reason.empty()) return true;
    ForgetMedium();
    // A stream is named whole: its URL says where it failed to come from.
    const std::string name = media::isStreamUrl(path) ? path : FileNameOf(path);
    appMessageBox("'" + name + "' cannot be played: " + reason, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
