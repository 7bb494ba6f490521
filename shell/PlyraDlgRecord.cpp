// The Rec button: its caption is the whole state of the cycle
// "Rec" -> "Stop" -> "Play" -> "Stop." -> "Rec".

#include "shell/PlyraDlg.h"

#include "platform/media/media_window.h"
#include "platform/ui/prompt.h"

#include <cstdio>
#include <string>

using namespace platform::ui;
namespace media = platform::media;

void CPlyraDlg::OnRecButton()
{
    const std::string caption = m_btnRec.text();
    // The new caption is set after the actions: a playback that cannot start sets "Rec" through
    // OnPlayEnd and still ends as "Stop.".
    if (caption == "Rec") {
        m_recLabel.showWindow(SW_SHOWNORMAL);
        if (!StartRecording()) {
            // Nothing records (the box said why): the cycle stays at its start.
            m_recLabel.showWindow(SW_HIDE);
            m_btnRec.setText("Rec");
            return;
        }
        m_btnRec.setText("Stop");
    } else if (caption == "Stop") {
        m_recLabel.showWindow(SW_HIDE);
        m_recordPending = 1;
        StopRecording();
        m_btnRec.setText("Play");
        // A recorder held up for longer than the input's buffer lost sound: say how much.
        if (const std::uint32_t ms = m_recorder.LostMs()) {
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%u.%u s", ms / 1000, ms % 1000 / 100);
            appMessageBox(std::string("The recording is missing ") + seconds +
                              " of sound: it could not be saved as fast as it came in.",
                          MB_OK | MB_ICONEXCLAMATION);
        }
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

void CPlyraDlg::OnRecordingLost()
{
    // The take has ended with its input, as Stop ends it: the button reads "Play", which plays
    // it back. A Stop pressed meanwhile has done this already.
    if (m_btnRec.text() != "Stop") return;
    m_recLabel.showWindow(SW_HIDE);
    m_recordPending = 1;
    StopRecording();
    m_btnRec.setText("Play");
}

void CPlyraDlg::OnEndSignal()
{
    // The take ends through the Stop's own StopRecording; no box then waits for an answer that
    // a program asked to end would never get.
    if (m_btnRec.text() == "Stop") {
        m_recLabel.showWindow(SW_HIDE);
        StopRecording();
    }
    endDialog(IDCANCEL);
}
