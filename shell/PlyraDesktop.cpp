#include "shell/PlyraDesktop.h"

#include "shell/RawPcmHeader.h"
#include "shell/RawPcmLength.h"
#include "shell/resource.h"

#include "platform/media/media_window.h"
#include "platform/mm/file_error.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// A path from the current folder (where the raw PCM path's bare file name is) made whole.
std::string absolutePath(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return ec ? path : whole.lexically_normal().string();
}

}  // namespace

using platform::desktop::PlaybackStatus;
using platform::desktop::TrackInfo;
using namespace platform::ui;
namespace media = platform::media;

void CPlyraDesktop::command(int id)
{
    m_dlg.sendMessage(Message::command(id));
}

void CPlyraDesktop::play()
{
    const PlaybackStatus now = status();
    if (now == PlaybackStatus::playing) return;  // Play while playing would start over
    // Held by the menu's Pause, the medium goes on where it was, as that Pause again does it;
    // the window's Play would start it over.
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    if (now == PlaybackStatus::paused && !v.rawPcm && !v.pauseButtonDown)
        command(ID_PLAY_PAUSE);
    else
        command(IDC_PLAY);
}

void CPlyraDesktop::pause()
{
    // The take's play-back cannot be held; it is stopped with Stop.
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    if (status() != PlaybackStatus::playing || v.takePlaysBack) return;
    if (!v.rawPcm && !v.mediaRunning) {
        // Heard while the window counts it as not running (a skip plays in any state): the
        // pause button would only resume it. The menu's Pause, once told it runs, holds it.
        command(ID_PLAY_PAUSE);
        command(ID_PLAY_PAUSE);
        return;
    }
    command(IDC_PAUSE);
}

void CPlyraDesktop::playPause()
{
    if (status() == PlaybackStatus::playing)
        pause();
    else
        play();
}

void CPlyraDesktop::stop()
{
    // The take's play-back stops as its button's "Stop." stops it.
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    if (v.takePlaysBack && v.recStopsTake) command(IDC_REC);
    if (v.loaded) command(IDC_CLOSE);
}

void CPlyraDesktop::setRepeat(bool on)
{
    if (repeats() != on) command(IDC_REPEAT);
}

bool CPlyraDesktop::repeats() const
{
    return m_dlg.ViewForDesktop().repeat;
}

std::uint64_t CPlyraDesktop::positionJumps() const
{
    return m_dlg.ViewForDesktop().positionJumps;
}

void CPlyraDesktop::previous()
{
    // With an empty playlist the window's Previus asks for a file: a media key does not.
    if (m_dlg.ViewForDesktop().hasPlaylist) command(ID_PLAY_PREVIOUS);
}

void CPlyraDesktop::setPosition(std::int64_t us)
{
    if (!canSeek()) return;
    m_dlg.SeekFromOutside(std::max<std::int64_t>(us, 0) / 1000);
}

void CPlyraDesktop::setVolume(double volume)
{
    if (std::isnan(volume)) return;  // no level at all: nothing moves
    m_dlg.SetVolumeFromOutside(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 1000)));
}

void CPlyraDesktop::setRate(double rate)
{
    // As the tempo keys set it, on either path: the title shows the rate.
    m_dlg.SetTempo(rate);
}

void CPlyraDesktop::openFiles(const std::vector<std::string>& paths)
{
    m_dlg.OpenAndPlay(paths);
}

void CPlyraDesktop::quit()
{
    command(IDC_EXIT);
}

PlaybackStatus CPlyraDesktop::status() const
{
    // What is heard: the take's play-back, the wave-out player on the raw PCM path, the media
    // window otherwise; the window's own flags can say "playing" over silence (the menu's Stop,
    // a play at the end) and "paused" over sound (Play with the pause button down).
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    if (v.takePlaysBack) return PlaybackStatus::playing;
    if (!v.loaded) return PlaybackStatus::stopped;
    if (v.rawPcm) {
        if (!v.rawPlays) return PlaybackStatus::stopped;
        return v.rawHeld ? PlaybackStatus::paused : PlaybackStatus::playing;
    }
    switch (media::getPlayState(v.media)) {
    case media::PlayState::playing: return PlaybackStatus::playing;
    case media::PlayState::paused: return PlaybackStatus::paused;
    case media::PlayState::stopped: break;
    }
    return PlaybackStatus::stopped;
}

TrackInfo CPlyraDesktop::track() const
{
    // The medium that plays, or that Play would play: the take while it plays back (or while
    // it waits for an Open with no medium left in the window), the file the raw PCM path loads,
    // the medium the media window holds (which Previous keeps).
    TrackInfo info;
    media::MediaTags tags;
    std::int64_t lengthUs = 0;
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    const bool take = v.takePlaysBack || (!v.rawPcm && v.media == media::kNullMedia && v.takePending && v.loaded);
    if (take) {
        info.path = absolutePath(v.takePath);
    } else if (!v.loaded) {
        return info;
    } else if (v.rawPcm) {
        info.path = absolutePath(v.rawPath);
        lengthUs = v.rawLengthUs;
    } else if (v.media != media::kNullMedia) {
        info.path = media::getPath(v.media);
        lengthUs = static_cast<std::int64_t>(media::getLength(v.media)) * 1000;
        tags = media::getTags(v.media);
    } else {
        return info;
    }
    if (info.path != m_lastPath) {
        m_lastPath = info.path;
        m_takeBytes = -1;
        ++m_trackNumber;
    }
    if (take) lengthUs = takeLengthUs(info.path);
    info.number = m_trackNumber;
    info.lengthUs = lengthUs;
    info.title = tags.title.empty() ? std::filesystem::path(info.path).filename().string() : tags.title;
    info.artist = tags.artist;
    info.album = tags.album;
    return info;
}

std::int64_t CPlyraDesktop::takeLengthUs(const std::string& path) const
{
    // Read again only when the file changed (a new take under the same name).
    std::error_code ec;
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
    if (ec) return 0;
    if (bytes == m_takeBytes) return m_takeLengthUs;
    m_takeBytes = bytes;
    m_takeLengthUs = 0;
    try {
        if (const std::optional<StretchWaveFormat> header = RawPcmHeader(path))
            m_takeLengthUs = RawPcmLengthUs(header->dataBytes, header->channels, 16, header->samplesPerSec);
    } catch (const platform::mm::FileError&) {
        // Gone or unreadable: its length is not known.
    }
    return m_takeLengthUs;
}

std::int64_t CPlyraDesktop::positionUs() const
{
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    if (!v.loaded) return 0;
    if (v.rawPcm) return static_cast<std::int64_t>(v.rawElapsedS * 1e6);
    return static_cast<std::int64_t>(media::getPosition(v.media)) * 1000;
}

double CPlyraDesktop::volume() const
{
    return m_dlg.ViewForDesktop().volume;
}

double CPlyraDesktop::rate() const
{
    return m_dlg.ViewForDesktop().tempo;
}

bool CPlyraDesktop::canSeek() const
{
    // Where the window's slider seeks: the media window's medium; raw PCM (raw files, takes and
    // re-timed results on that path) while it plays, held or not. The take's play-back by the
    // Rec button has no position to go to.
    const CPlyraDlg::DesktopView v = m_dlg.ViewForDesktop();
    if (!v.loaded || v.takePlaysBack) return false;
    return v.rawPcm ? v.rawPlays : v.media != media::kNullMedia;
}
