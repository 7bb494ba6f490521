#include "shell/PlyraDesktop.h"

#include "shell/resource.h"

#include "platform/media/media_window.h"

#include <algorithm>
#include <cmath>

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
    if (status() != PlaybackStatus::playing) command(IDC_PLAY);  // Play while playing would start over
}

void CPlyraDesktop::pause()
{
    if (status() == PlaybackStatus::playing) command(IDC_PAUSE);
}

void CPlyraDesktop::playPause()
{
    command(status() == PlaybackStatus::playing ? IDC_PAUSE : IDC_PLAY);
}

void CPlyraDesktop::stop()
{
    if (m_dlg.m_loaded == 1) command(IDC_CLOSE);
}

void CPlyraDesktop::previous()
{
    // With an empty playlist the window's Previus asks for a file: a media key does not.
    if (m_dlg.m_playCount > 0) command(ID_PLAY_PREVIOUS);
}

void CPlyraDesktop::setPosition(std::int64_t us)
{
    if (!canSeek()) return;
    // As a release of the position slider's thumb at that place.
    const std::int64_t ms = std::clamp<std::int64_t>(us / 1000, 0, m_dlg.m_lengthMs);
    m_dlg.m_posSlider.setPos(static_cast<int>(ms));
    m_dlg.sendMessage(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
}

void CPlyraDesktop::setVolume(double volume)
{
    // As the volume slider moved there (its top is the loudest); the slider's paint hands the
    // level on while the sound box is ticked.
    const int level = static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 1000));
    m_dlg.m_volSlider.setPos(1000 - level);
    m_dlg.sendMessage(Message::notify(IDC_VOLUME_SLIDER, NM_CUSTOMDRAW));
}

void CPlyraDesktop::setRate(double rate)
{
    // As the tempo keys set it: the title shows the rate, and raw PCM stays at 1.0.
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
    if (m_dlg.m_loaded != 1 || m_dlg.m_playing != 1) return PlaybackStatus::stopped;
    return m_dlg.m_paused == 1 ? PlaybackStatus::paused : PlaybackStatus::playing;
}

TrackInfo CPlyraDesktop::track() const
{
    TrackInfo info;
    if (m_dlg.m_loaded != 1) return info;
    if (m_dlg.m_curPath != m_lastPath) {
        m_lastPath = m_dlg.m_curPath;
        ++m_trackNumber;
    }
    info.path = m_dlg.m_curPath;
    info.title = m_dlg.m_title;
    info.number = m_trackNumber;
    // Raw PCM lengths are whole seconds, media lengths milliseconds.
    const std::int64_t length = m_dlg.m_lengthMs;
    info.lengthUs = m_dlg.m_isPcm != 0 ? length * 1000000 : length * 1000;
    return info;
}

std::int64_t CPlyraDesktop::positionUs() const
{
    if (m_dlg.m_loaded != 1) return 0;
    if (m_dlg.m_isPcm != 0) return static_cast<std::int64_t>(m_dlg.m_elapsed * 1e6);
    return static_cast<std::int64_t>(media::getPosition(m_dlg.m_hMedia)) * 1000;
}

double CPlyraDesktop::volume() const
{
    if (m_dlg.m_chkSound.getCheck() != BST_CHECKED) return 0.0;
    return m_dlg.m_volumeLevel / 1000.0;
}

double CPlyraDesktop::rate() const
{
    return m_dlg.CurrentTempo();
}

bool CPlyraDesktop::canSeek() const
{
    return m_dlg.m_loaded == 1 && m_dlg.m_isPcm == 0 && m_dlg.m_hMedia != media::kNullMedia;
}
