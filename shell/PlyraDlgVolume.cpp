// Sound level, speed presets, the CD tray, the desktop's volume control program and Exit.
// The slider and the sound box hand m_volumeLevel to the media window and the wave device; Up,
// Mute and Down use m_volumePercent; neither updates the other.

#include "shell/OutputVolume.h"
#include "shell/PlyraDlg.h"
#include "shell/resource.h"

#include "platform/mm/command_string.h"
#include "platform/mm/program.h"

#include <algorithm>

using namespace platform::ui;

void CPlyraDlg::HandLevel(int level)
{
    m_levelHanded = level;
    SetOutputVolume(m_hMedia, level);
}

void CPlyraDlg::OnSoundCheck()
{
    HandLevel(m_chkSound.getCheck() == BST_CHECKED ? m_volumeLevel : 0);
}

void CPlyraDlg::OnVolumeSliderDraw(std::intptr_t& result)
{
    // Comes with every paint of the slider, so the slider's level wins while the box is ticked.
    if (m_chkSound.getCheck() == BST_CHECKED) {
        m_volumeLevel = std::clamp(1000 - m_volSlider.getPos(), 0, 1000);
        HandLevel(m_volumeLevel);
    }
    result = 0;
}

void CPlyraDlg::SetVolumeFromOutside(int level)
{
    level = std::clamp(level, 0, 1000);
    m_volSlider.setPos(1000 - level);
    if (level > 0 && m_chkSound.getCheck() != BST_CHECKED) {
        m_chkSound.setCheck(BST_CHECKED);
        sendMessage(Message::command(IDC_SOUND_CHECK));
    }
    sendMessage(Message::notify(IDC_VOLUME_SLIDER, NM_CUSTOMDRAW));
}

void CPlyraDlg::OnVolumeUp()
{
    if (m_chkSound.getCheck() != BST_CHECKED) return;
    m_volumePercent = std::min(m_volumePercent + 10, 100);
    HandLevel(m_volumePercent * 10);
}

void CPlyraDlg::OnVolumeDown()
{
    if (m_chkSound.getCheck() != BST_CHECKED) return;
    m_volumePercent = std::max(m_volumePercent - 10, 0);
    HandLevel(m_volumePercent * 10);
}

void CPlyraDlg::OnVolumeMute()
{
    // Ticking the box from here does not run OnSoundCheck.
    if (m_chkSound.getCheck() == BST_CHECKED) {
        HandLevel(0);
        m_chkSound.setCheck(BST_UNCHECKED);
    } else {
        HandLevel(m_volumePercent * 10);
        m_chkSound.setCheck(BST_CHECKED);
    }
}

void CPlyraDlg::OnSpeedDouble()
{
    m_volumeLevel = 2000;  // reaches the media window with the next hand-over
}

void CPlyraDlg::OnSpeedHalf()
{
    m_volumeLevel = 500;
}

void CPlyraDlg::OnDoorOpen()
{
    platform::mm::sendCommandString("set cdaudio door open");
}

void CPlyraDlg::OnDoorClosed()
{
    platform::mm::sendCommandString("set cdaudio door closed");
}

void CPlyraDlg::OnEjectButton()
{
    if (m_doorOpen == 0.0) {
        OnDoorOpen();
        m_doorOpen = 1.0;
    } else {
        OnDoorClosed();
        m_doorOpen = 0.0;
    }
}

void CPlyraDlg::OnAdvancedVolume()
{
    // The desktop's mixer, the first one installed; none found, nothing happens.
    platform::mm::startFirstFound(platform::mm::volumeControlPrograms());
}

void CPlyraDlg::OnExit()
{
    OnOK();
}
