// The live tempo: the ], [ and Backspace keys (and the session bus) play the medium faster or
// slower with its pitch kept. The media window keeps the rate; raw PCM, the recording's
// speed-changed results included, has its tempo from SI and SD and stays at 1.0. After each
// change the title shows the rate for 2 s, then what it showed before.

#include "shell/PlyraDlg.h"
#include "shell/Tempo.h"
#include "shell/resource.h"

#include "platform/media/media_window.h"
#include "platform/trace/trace.h"

using namespace platform::ui;
namespace media = platform::media;

namespace {
constexpr int kTempoNoticeMs = 2000;
}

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
    SetTempo(1.0);
}

double CPlyraDlg::CurrentTempo() const
{
    if (m_loaded != 1 || m_isPcm != 0) return 1.0;
    return media::getRate(m_hMedia);
}

void CPlyraDlg::SetTempo(double rate)
{
    if (m_loaded == 1 && m_isPcm == 0) media::setRate(m_hMedia, TempoWithinRange(rate));
    ShowTempo(CurrentTempo());
}

void CPlyraDlg::ShowTempo(double rate)
{
    m_tempoNotice = TempoText(rate);
    if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_tempoNotice);
    setTimer(kTempoNoticeTimer, kTempoNoticeMs);  // a change within the 2 s starts them again
    platform::trace("tempo: %s", m_tempoNotice.c_str());
}

void CPlyraDlg::EndTempoNotice()
{
    killTimer(kTempoNoticeTimer);
    if (m_tempoNotice.empty()) return;
    m_tempoNotice.clear();
    if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_title);
}
