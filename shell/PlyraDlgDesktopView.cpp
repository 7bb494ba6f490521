// The window as the desktop reads it: one snapshot of the members it needs.

#include "shell/PlyraDlg.h"

CPlyraDlg::DesktopView CPlyraDlg::ViewForDesktop() const
{
    DesktopView v;
    v.loaded = m_loaded == 1;
    v.rawPcm = m_isPcm != 0;
    v.pauseButtonDown = m_paused != 0;
    v.mediaRunning = m_mediaRunning == 1;
    v.rawPlays = m_playing == 1 && m_waveOut.IsPlaying();
    v.rawHeld = m_waveOut.IsPaused();
    v.takePlaysBack = IsPlayingBack();
    v.recStopsTake = m_btnRec.text() == "Stop.";
    v.takePending = m_recordPending == 1;
    v.repeat = m_repeat == 1;
    v.hasPlaylist = m_playCount > 0;
    v.positionJumps = m_positionJumps;
    v.media = m_hMedia;
    v.rawPath = m_fileName;
    v.rawLengthUs = m_rawLengthUs;
    // Where the sound is, between the window's ticks too (in the file's own time at any tempo).
    const std::uint32_t rate = m_wave.GetFormat().nSamplesPerSec;
    const std::int64_t frame = m_isPcm != 0 && m_playing == 1 ? m_waveOut.GetWaveFrame() : -1;
    v.rawElapsedS = frame >= 0 && rate > 0 ? static_cast<double>(frame) / rate : m_elapsed;
    v.takePath = RecordingPath();
    v.volume = m_levelHanded / 1000.0;  // what is heard: the level handed over last
    v.tempo = CurrentTempo();
    return v;
}
