// The transport: play, pause, stop, the one-second timer with the time display and the end of a
// medium, seeking, the five-second skips, Previous, Auto, Repeat and the close button.

#include "shell/FileName.h"
#include "shell/PlyraDlg.h"

#include <algorithm>

#include "platform/media/media_window.h"
#include "platform/ui/prompt.h"

#include <optional>
#include <string>

using namespace platform::ui;
namespace media = platform::media;

namespace {
constexpr int kSkipMs = 5000;

// The box for a sound output that went away while it played: why there is none now, as the
// sound system says it, or what the output said as it went when one answers again already.
std::string OutputLostText(const std::optional<std::string>& missing, const std::string& said)
{
    return "No sound output device: " + (missing        ? *missing
                                         : said.empty() ? std::string("the sound output went away")
                                                        : said);
}

}  // namespace

void CPlyraDlg::OnPlay()
{
    if (m_recordPending == 1 || m_stretchPending == 1) OnOpen();
    if (m_loaded != 1) return;
    if (m_isPcm != 0) {
        if (m_playing == 0) {
            PlayRawPcm();
        } else if (m_paused == 1) {
            OnPauseButton();  // clears the pause, starts the animation, restarts the player
            StartAnimation();
            m_paused = 0;
        } else {
            m_waveOut.Close();
            StopAnimation();
            m_playing = 0;
            OnPlay();
            ++m_positionJumps;
        }
        return;
    }
    if (m_playing == 0) {
        // A medium with nowhere to be heard would run in silence, its time counting: say so, as
        // the raw PCM path does, and start nothing.
        if (m_hMedia != media::kNullMedia) {
            if (const std::optional<std::string> missing = media::missingOutput()) {
                appMessageBox("No sound output device: " + *missing, MB_OK);
                return;
            }
        }
        media::play(m_hMedia);
        m_mediaRunning = 1;
        StartAnimation();
        m_playing = 1;
    } else if (m_paused == 1) {
        media::pause(m_hMedia);
        m_mediaRunning = 0;
        StartAnimation();
        m_paused = 0;
        OnPauseMenu();  // resumes: m_mediaRunning was 0
    } else {
        m_playing = 0;
        StopAndRewind();
        OnPlay();
        ++m_positionJumps;  // from where it was back to the start, playing on
    }
}

// The medium stays loaded and keeps its length, so OnPlay can start it again. The reached time is
// lost, which is why SpeedButton copies m_elapsed before it calls this.
void CPlyraDlg::StopAndRewind()
{
    StopAnimation();
    m_playing = 0;
    media::seek(m_hMedia, 0);
    m_posSlider.setPos(0);
    if (m_isPcm == 0)
        media::stop(m_hMedia);
    else
        m_waveOut.Close();
    m_elapsedSecShown = 0;
    m_elapsedMin = 0;
    m_mediaRunning = 0;
    m_mediaPos = 0;
    m_elapsed = 0.0;
    updateData(false);
}

void CPlyraDlg::OnPauseMenu()
{
    if (m_mediaRunning == 0) {
        m_mediaRunning = 1;
        media::resume(m_hMedia);
    } else {
        m_mediaRunning = 0;
        media::pause(m_hMedia);
        ShowWhereTheSoundIs();
    }
}

void CPlyraDlg::OnStopMenu()
{
    media::seek(m_hMedia, -1);
    m_mediaRunning = 0;
    if (m_isPcm == 0) ShowWhereTheSoundIs();
}

void CPlyraDlg::OnPauseButton()
{
    if (m_loaded != 1) return;
    if (m_paused == 0) {
        StopAnimation();
        m_paused = 1;
    } else {
        StartAnimation();
        m_paused = 0;
    }
    if (m_isPcm == 0) {
        OnPauseMenu();
    } else if (m_paused == 1) {
        m_waveOut.Pause();
        ShowWhereTheSoundIs();
    } else {
        m_waveOut.Restart();
    }
}

void CPlyraDlg::ShowWhereTheSoundIs()
{
    // Stopped, the time shows 0 already; and the fields the user is typing are left alone.
    if (m_playing != 1) return;
    ElapsedFromPosition();
    m_posSlider.setPos(m_isPcm == 0 ? media::getPosition(m_hMedia) : static_cast<int>(m_elapsed));
}

double CPlyraDlg::RawSecondsHeard() const
{
    // The frame heard, in the file's own time whatever the tempo.
    const std::uint32_t rate = m_wave.GetFormat().nSamplesPerSec;
    const std::int64_t frames = RawFramePosition();
    return frames > 0 && rate > 0 ? static_cast<double>(frames) / rate : 0.0;
}

void CPlyraDlg::ElapsedFromPosition()
{
    if (m_isPcm == 0) {
        m_elapsed = media::getPosition(m_hMedia) / 1000.0;
    } else {
        m_elapsed = RawSecondsHeard();
    }
    m_elapsedSec = static_cast<int>(m_elapsed);
    m_elapsedSecShown = m_elapsedSec % 60;
    m_elapsedMin = (m_elapsedSec - m_elapsedSecShown) / 60;
    updateData(false);
}

// Works in milliseconds, so OnTimer calls it only for the media window; PlayRawPcm keeps whole
// seconds in m_lengthMs.
void CPlyraDlg::TakeMediaLength()
{
    if (m_hMedia == media::kNullMedia) return;
    const int length = media::getLength(m_hMedia);
    if (length == m_lengthMs) return;
    m_lengthMs = length;
    m_totalSec = (m_lengthMs / 1000) % 60;
    m_totalMin = (m_lengthMs / 1000 - m_totalSec) / 60;
    m_posSlider.setRange(0, m_lengthMs, true);
    updateData(false);
}

bool CPlyraDlg::RawPcmDone() const
{
    // Done means heard: the player's last header comes back once its sound has been played. A
    // result still being written is not done when the player has caught up with the writer.
    return !m_waveOut.IsPlaying() && !m_stretched.following();
}

void CPlyraDlg::OnTimer(int id)
{
    if (id == kTempoNoticeTimer) {
        EndTempoNotice();
        defaultHandling();
        return;
    }
    const int posBefore = m_mediaPos;
    const int lengthBefore = m_lengthMs;
    if (m_isPcm == 0) {
        TakeMediaLength();
        m_mediaPos = media::getPosition(m_hMedia);
        if (m_mediaRunning == 1) ElapsedFromPosition();
        m_posSlider.setPos(m_mediaPos);
        // A medium whose decoding gave up while it played says why, once, and stops as at its
        // end: it would show "Playing" with no sound for ever. (Errors a decoder can play on
        // through are not seen here.)
        // So does a medium whose sound output went away (its sound server ended): Play plays
        // it again, from its start, once there is an output.
        if (m_mediaRunning == 1 && media::lostItsOutput(m_hMedia)) {
            const std::string reason = OutputLostText(media::missingOutput(), media::getError(m_hMedia));
            StopAndRewind();
            appMessageBox(reason, MB_OK);
            defaultHandling();
            return;
        }
        if (m_mediaRunning == 1 && media::failedOnItsOwn(m_hMedia)) {
            const std::string reason = media::getError(m_hMedia);
            StopAndRewind();
            appMessageBox("'" + FileNameOf(m_curPath) + "' cannot be played: " + reason, MB_OK | MB_ICONEXCLAMATION);
            defaultHandling();
            return;
        }
        // The end test is the medium's own end-of-stream: a skip, a seek or a length known
        // late cannot end it early or let it run on in silence.
        if (media::isAtEnd(m_hMedia)) {
            StopAndRewind();
            if (m_repeat == 1) {
                OnPlay();
                ++m_positionJumps;
            }
        }
    } else {
        // Raw PCM: the time is the player's position, and the end is the end of its sound.
        if (m_paused == 0 && m_playing == 1) {
            ElapsedFromPosition();
            if (RawPcmDone()) {
                // A file cut short from outside while it played ends as at its end, and says
                // what was lost; it is not the file that played, so Repeat leaves it.
                const bool cut = m_waveOut.WasCut();
                // An output that went away while it played (its sound server ended) ends it as
                // at its end too, and says why; Play plays it again once there is an output.
                const std::optional<std::string> lost = m_waveOut.LostDevice();
                StopAndRewind();
                m_elapsed = 0.0;
                m_elapsedSec = 0;
                if (cut) {
                    appMessageBox("'" + FileNameOf(m_fileName) +
                                      "' ended early: the file was cut short while it played.",
                                  MB_OK | MB_ICONEXCLAMATION);
                } else if (lost) {
                    appMessageBox(OutputLostText(m_waveDevice.MissingOutputDevice(m_wave), *lost), MB_OK);
                } else if (m_repeat == 1) {
                    OnPlay();
                    ++m_positionJumps;
                }
            }
        }
        m_posSlider.setPos(static_cast<int>(m_elapsed));
        updateData(false);
    }
    NoteLoopRound();
    // Nothing runs and nothing moved since the last tick: the next ones would show the same, so
    // the clock sleeps until the window handles something (an idle window costs nothing). A
    // medium whose length is not known yet is still looked at.
    const bool still = m_isPcm == 0 ? m_mediaRunning == 0 && m_mediaPos == posBefore && m_lengthMs == lengthBefore &&
                                          (m_hMedia == media::kNullMedia || m_lengthMs > 0)
                                    : !(m_paused == 0 && m_playing == 1);
    if (still && id == 0) parkTimer(0);
    defaultHandling();
}

std::int64_t CPlyraDlg::RawFramePosition() const
{
    const std::int64_t frame = m_waveOut.GetWaveFrame();
    return frame < 0 ? m_rawStartFrame : frame;
}

void CPlyraDlg::PlayRawFrom(std::int64_t frame)
{
    const platform::mm::WAVEFORMATEX format = m_wave.GetFormat();
    const std::uint64_t frameBytes = std::uint64_t(format.nChannels) * format.wBitsPerSample / 8u;
    if (frameBytes == 0 || format.nBlockAlign == 0) return;
    // Within what the wave holds (of a result still being written: what is written so far).
    if (m_stretched.following()) {
        m_wave.Refresh();
        m_waveOut.Follow();
    }
    const std::int64_t last = std::int64_t(m_wave.GetNumBytes() / frameBytes);
    m_rawStartFrame = std::clamp<std::int64_t>(frame, 0, last);
    const std::uint64_t fromSample = std::uint64_t(m_rawStartFrame) * frameBytes / format.nBlockAlign;
    m_waveOut.Play(std::int64_t(fromSample), -1);
    if (m_paused == 1) m_waveOut.Pause();
    ElapsedFromPosition();
    m_posSlider.setPos(static_cast<int>(m_elapsed));
}

void CPlyraDlg::OnSeekRelease(std::intptr_t& result)
{
    if (m_isPcm != 0) {
        // The slider counts whole seconds on the raw PCM path.
        if (m_playing == 1) {
            PlayRawFrom(std::int64_t(m_posSlider.getPos()) * m_wave.GetFormat().nSamplesPerSec);
            ++m_positionJumps;
        }
        result = 0;
        return;
    }
    media::pause(m_hMedia);
    const int p = m_posSlider.getPos();
    media::seek(m_hMedia, p);
    m_posSlider.setPos(p);
    m_mediaPos = p;
    if (m_paused == 0 && m_playing == 1) media::play(m_hMedia);
    ElapsedFromPosition();
    if (m_hMedia == media::kNullMedia) m_posSlider.setPos(0);
    ++m_positionJumps;
    result = 0;
}

int CPlyraDlg::LengthSeconds() const
{
    return m_isPcm == 1 ? m_lengthMs : m_lengthMs / 1000;
}

void CPlyraDlg::SeekFromOutside(std::int64_t ms)
{
    if (m_isPcm != 0) {
        if (m_playing != 1) return;
        PlayRawFrom(ms * std::int64_t(m_wave.GetFormat().nSamplesPerSec) / 1000);
        ++m_positionJumps;
        return;
    }
    // As a release of the position slider's thumb at that place.
    m_posSlider.setPos(static_cast<int>(std::clamp<std::int64_t>(ms, 0, m_lengthMs)));
    std::intptr_t result = 0;
    OnSeekRelease(result);
}

void CPlyraDlg::OnForward()
{
    if (m_isPcm != 0) {
        if (m_playing != 1) return;
        const std::int64_t rate = m_wave.GetFormat().nSamplesPerSec;
        const platform::mm::WAVEFORMATEX format = m_wave.GetFormat();
        const std::uint64_t frameBytes = std::uint64_t(format.nChannels) * format.wBitsPerSample / 8u;
        const std::int64_t target = RawFramePosition() + rate * kSkipMs / 1000;
        // Only within what the wave holds: past it, nothing changes.
        if (frameBytes > 0 && target < std::int64_t(m_wave.GetNumBytes() / frameBytes)) {
            PlayRawFrom(target);
            ++m_positionJumps;
        }
        return;
    }
    media::pause(m_hMedia);
    const int target = media::getPosition(m_hMedia) + kSkipMs;
    if (target < m_lengthMs) media::seek(m_hMedia, target);
    media::play(m_hMedia);
    ElapsedFromPosition();
    ++m_positionJumps;
}

void CPlyraDlg::OnBack()
{
    if (m_isPcm != 0) {
        if (m_playing != 1) return;
        const std::int64_t rate = m_wave.GetFormat().nSamplesPerSec;
        PlayRawFrom(std::max<std::int64_t>(RawFramePosition() - rate * kSkipMs / 1000, 0));
        ++m_positionJumps;
        return;
    }
    media::pause(m_hMedia);
    int p = media::getPosition(m_hMedia);
    if (m_lengthMs > kSkipMs && p < m_lengthMs) p -= kSkipMs;
    if (p > 0) media::seek(m_hMedia, p);
    media::play(m_hMedia);
    ElapsedFromPosition();
    ++m_positionJumps;
}

void CPlyraDlg::OnPrevious()
{
    StopAndRewind();
    if (m_playIndex > 0) --m_playIndex;
    const std::string& entry = m_playlist[static_cast<std::size_t>(m_playIndex)];
    if (!entry.empty()) {
        if (CreateMediaWindow(entry)) {
            OnPlay();
            ElapsedFromPosition();
            ++m_positionJumps;
        }
    } else {
        OnOpen();
    }
}

void CPlyraDlg::OnAutoCheck()
{
    m_autoPlay = m_chkAuto.getCheck() == BST_CHECKED ? 1 : 0;
}

void CPlyraDlg::OnRepeat()
{
    if (m_repeat == 0) {
        m_repeat = 1;
        m_repeatLabel.showWindow(SW_SHOW);
    } else {
        m_repeat = 0;
        m_repeatLabel.showWindow(SW_HIDE);
    }
    // A click has toggled the button's state already; the menu's Repeat and the desktop's have not.
    m_btnRepeat.setCheck(m_repeat == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void CPlyraDlg::OnCloseButton()
{
    // The clock calls back into this window, so it is stopped before the dialog ends.
    if (m_playing == 1) StopAnimation();
    OnOK();
}
