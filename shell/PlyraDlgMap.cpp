// The main window's message map: each message, command and notification to its handler, searched
// from the top; the first match handles it, anything else gets the dialog's default handling.
// The window has no menu bar: menu 129 comes up on a right click and accelerator table 128 is
// loaded for it, so that the commands no control sends (About, Ctrl+P, ...) reach the map.

#include "shell/PlyraDlg.h"
#include "shell/resource.h"

#include "platform/ui/accelerators.h"
#include "platform/ui/menu.h"

using namespace platform::ui;

namespace {

using D = CPlyraDlg;
using Map = MessageMap<D>;

const Map& plyraMessageMap()
{
    static const Map map{
        onPaint(&D::OnPaint),
        onQueryDragIcon(&D::OnQueryDragIcon),
        onCommand(ID_PLAY_PAUSE, &D::OnPauseMenu),
        onCommand(IDC_SOUND_CHECK, &D::OnSoundCheck),
        onCommand(ID_FILE_OPEN, &D::OnOpen),
        onCommand(ID_PLAY_PLAY, &D::OnPlay),
        onCommand(ID_PLAY_STOP, &D::OnStopMenu),
        noAction<D>(MessageKind::CommandUpdate, ID_FILE_OPEN),
        noAction<D>(MessageKind::CommandUpdate, ID_PLAY_PLAY),
        onCommand(ID_SPEED_DOUBLE, &D::OnSpeedDouble),
        onCommand(ID_SPEED_HALF, &D::OnSpeedHalf),
        onCommand(ID_VOLUME_UP, &D::OnVolumeUp),
        onCommand(ID_VOLUME_MUTE, &D::OnVolumeMute),
        onCommand(ID_VOLUME_DOWN, &D::OnVolumeDown),
        onClose(&D::OnClose),
        onChar(&D::OnChar),
        onCommand(ID_PLAY_REPEAT, &D::OnRepeat),
        onCommand(ID_FILE_EJECT, &D::OnDoorOpen),
        onCommand(ID_FILE_INSERT, &D::OnDoorClosed),
        onCommand(ID_FILE_EXIT, &D::OnExit),
        onCommand(ID_ABOUT, &D::OnAbout),
        onCommand(ID_VOLUME_ADVANCED, &D::OnAdvancedVolume),
        onNotify(IDC_VOLUME_SLIDER, NM_CUSTOMDRAW, &D::OnVolumeSliderDraw),
        noAction<D>(MessageKind::Notify, IDC_POS_SLIDER, NM_CUSTOMDRAW),
        onTimer(&D::OnTimer),
        onCommand(ID_PLAY_PREVIOUS, &D::OnPrevious),
        onNotify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE, &D::OnSeekRelease),
        onCommand(IDC_PAUSE, &D::OnPauseButton),
        onCommand(IDC_EJECT, &D::OnEjectButton),
        onCommand(IDC_PREVIOUS, &D::OnPreviousButton),
        onCommand(IDC_NEXT, &D::OnNextButton),
        onCommand(IDC_SPEED_UP, &D::OnSpeedUpButton),
        onCommand(IDC_SLOW_DOWN, &D::OnSlowDownButton),
        onCommand(IDC_EXIT, &D::OnCloseButton),
        onCommand(IDC_FORWARD, &D::OnForward),
        onCommand(IDC_BACK, &D::OnBack),
        noAction<D>(MessageKind::Command, IDC_NO_SUCH_EDIT, EN_CHANGE),
        noAction<D>(MessageKind::Command, IDC_NO_SUCH_BUTTON, BN_CLICKED),
        onCommand(IDC_AUTO, &D::OnAutoCheck),
        onCommand(ID_FILE_CLOSE, &D::StopAndRewind),
        // Moving the position slider's thumb changes nothing; seeking happens on release.
        noAction<D>(MessageKind::HScroll, IDC_POS_SLIDER),
        onCommand(IDC_PLAY, &D::OnPlay),
        onCommand(IDC_OPEN, &D::OnOpen),
        onCommand(IDC_REPEAT, &D::OnRepeat),
        onCommand(IDC_CLOSE, &D::StopAndRewind),
        onCommand(IDC_REC, &D::OnRecButton),
        // Keys of accelerator table 128 only: they never reach OnChar.
        onCommand(ID_TEMPO_FASTER, &D::OnTempoFaster),
        onCommand(ID_TEMPO_SLOWER, &D::OnTempoSlower),
        onCommand(ID_TEMPO_NORMAL, &D::OnTempoNormal),
        onCommand(ID_PITCH_UP, &D::OnPitchUp),
        onCommand(ID_PITCH_DOWN, &D::OnPitchDown),
        onCommand(ID_LOOP_MARK, &D::OnLoopMark),
        // The window has no menu bar: its menu comes up on a right click.
        onContextMenu(&D::OnContextMenu),
    };
    return map;
}

}  // namespace

bool CPlyraDlg::onMessage(const Message& message, std::intptr_t& result)
{
    if (SpeedJobFilter(message)) return true;
    return plyraMessageMap().dispatch(*this, message, result);
}

void CPlyraDlg::LoadCommandKeys()
{
    loadAccelerators(IDR_MAINFRAME, *this);
}

void CPlyraDlg::OnContextMenu(Point at)
{
    trackPopupMenu(IDR_MENU, at, *this);
}
