// The live tempo, pitch and practice loop: the ], [ and Backspace keys (and the session bus) play
// the sound faster or slower with its pitch kept, } and { higher or lower with its tempo kept,
// and \ marks a stretch to play again and again. The media window keeps its rate, pitch and
// loop; on the raw PCM path (the take and the speed change's results included) the wave-out
// player re-times, pitches and loops the file. After each change the title shows it for 2 s,
// then what it showed before.

#include "shell/PlyraDlg.h"
#include "shell/Tempo.h"
#include "shell/resource.h"

#include "platform/media/media_window.h"
#include "platform/trace/trace.h"

#include <cmath>

using namespace platform::ui;
namespace media = platform::media;

namespace {
constexpr int kTempoNoticeMs = 2000;
}  // namespace

void CPlyraDlg::OnTempoFaster()
{
    SetTempo(TempoFaster(CurrentTempo()));
}

void CPlyraDlg::OnTempoSlower()
{
    SetTempo(TempoSlower(CurrentTempo()));
}

void CPlyraDlg::OnTempoNormal()
{
    const bool pitched = CurrentPitch() != 0;
    if (m_loaded == 1 && m_isPcm == 0)
        media::setPitch(m_hMedia, 0);
    else
        m_rawPitch = 0;
    SetTempo(1.0);  // on the raw PCM path it hands the player both
    if (pitched) ShowNotice(TempoText(CurrentTempo()) + " " + PitchText(CurrentPitch()), "pitch");
}

void CPlyraDlg::OnPitchUp()
{
    SetPitch(CurrentPitch() + 1);
}

void CPlyraDlg::OnPitchDown()
{
    SetPitch(CurrentPitch() - 1);
}

int CPlyraDlg::CurrentPitch() const
{
    if (m_loaded != 1) return 0;
    return m_isPcm != 0 ? m_rawPitch : media::getPitch(m_hMedia);
}

void CPlyraDlg::SetPitch(int semitones)
{
    if (m_loaded == 1 && m_isPcm == 0) {
        media::setPitch(m_hMedia, PitchWithinRange(semitones));
    } else if (m_loaded == 1) {
        m_rawPitch = RawRetimes() ? PitchWithinRange(semitones) : 0;
        ApplyRawLive();
    }
    ShowNotice(PitchText(CurrentPitch()), "pitch");
}

double CPlyraDlg::CurrentTempo() const
{
    if (m_loaded != 1) return 1.0;
    return m_isPcm != 0 ? m_rawTempo : media::getRate(m_hMedia);
}

void CPlyraDlg::SetTempo(double rate)
{
    if (m_loaded == 1 && m_isPcm == 0) {
        media::setRate(m_hMedia, TempoWithinRange(rate));
    } else if (m_loaded == 1) {
        m_rawTempo = RawRetimes() ? TempoWithinRange(rate) : 1.0;
        ApplyRawLive();
    }
    ShowNotice(TempoText(CurrentTempo()), "tempo");
}

void CPlyraDlg::OnLoopMark()
{
    if (m_loaded != 1 || (m_isPcm != 0 && !RawRetimes())) return;
    switch (m_loop.Mark(LoopPositionS())) {
    case CPracticeLoop::Press::none: return;
    case CPracticeLoop::Press::from: ShowNotice(LoopFromText(m_loop.fromS()), "loop"); return;
    case CPracticeLoop::Press::loop: ShowNotice(LoopText(m_loop.fromS(), m_loop.toS()), "loop"); break;
    case CPracticeLoop::Press::cleared: ShowNotice(LoopOffText(), "loop"); break;
    }
    if (m_isPcm != 0) {
        ApplyRawLive();
    } else if (m_loop.plays()) {
        media::setLoop(m_hMedia, static_cast<std::int32_t>(std::lround(m_loop.fromS() * 1000)),
                       static_cast<std::int32_t>(std::lround(m_loop.toS() * 1000)));
    } else {
        media::setLoop(m_hMedia, 0, 0);
    }
}

double CPlyraDlg::LoopPositionS()
{
    if (m_isPcm == 0) return media::getPosition(m_hMedia) / 1000.0;
    const std::uint32_t rate = m_wave.GetFormat().nSamplesPerSec;
    const std::int64_t frame = m_waveOut.GetWaveFrame();
    if (rate == 0 || frame < 0) return m_elapsed;
    return static_cast<double>(frame) / rate;
}

bool CPlyraDlg::RawRetimes() const
{
    return (m_playing == 1 ? m_wave.GetFormat().wBitsPerSample : m_bits) == 16;
}

void CPlyraDlg::NoteLoopRound()
{
    if (m_loop.CameRound(m_elapsed, m_positionJumps)) ++m_positionJumps;
}

void CPlyraDlg::ApplyRawLive()
{
    WaveLiveSettings live;
    live.rate = m_rawTempo;
    live.semitones = m_rawPitch;
    const std::uint32_t rate = m_wave.GetFormat().nSamplesPerSec;
    if (m_loop.plays() && rate > 0)
        live.loop = {std::llround(m_loop.fromS() * rate), std::llround(m_loop.toS() * rate)};
    m_waveOut.SetLive(live);
}

void CPlyraDlg::ForgetLiveSettings()
{
    m_rawTempo = 1.0;
    m_rawPitch = 0;
    m_loop.Forget();
    m_waveOut.SetLive({});
}

void CPlyraDlg::ShowNotice(const std::string& text, const char* what)
{
    m_tempoNotice = text;
    if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_tempoNotice);
    setTimer(kTempoNoticeTimer, kTempoNoticeMs);  // a change within the 2 s starts them again
    platform::trace("%s: %s", what, m_tempoNotice.c_str());
}

void CPlyraDlg::EndTempoNotice()
{
    killTimer(kTempoNoticeTimer);
    if (m_tempoNotice.empty()) return;
    m_tempoNotice.clear();
    if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_title);
}
