// The Rec button: its caption is the whole state of the cycle
// "Rec" -> "Stop" -> "Play" -> "Stop." -> "Rec".

#include "shell/PlyraDlg.h"

#include "platform/media/media_window.h"

using namespace platform::ui;
namespace media = platform::media;

void CPlyraDlg::OnRecButton()
{
    const std::string caption = m_btnRec.text();
    // The new caption is set after the actions: a playback that cannot start sets "Rec" through
    // OnPlayEnd and still ends as "Stop.".
    if (caption == "Rec") {
        m_recLabel.showWindow(SW_SHOWNORMAL);
        StartRecording();
        m_btnRec.setText("Stop");
    } else if (caption == "Stop") {
        m_recLabel.showWindow(SW_HIDE);
        m_recordPending = 1;
        StopRecording();
        m_btnRec.setText("Play");
    } else if (caption == "Play") {
        StopAndRewind();
        media::close(m_hMedia);
        killTimer(0);
        m_hMedia = media::kNullMedia;
        m_posSlider.setPos(0);
        StartPlayback();
        m_btnRec.setText("Stop.");
    } else if (caption == "Stop.") {
        StopPlayback();
        m_btnRec.setText("Rec");
    }
}
