// What the main window tells a first-time user and a screen reader about its controls: each
// visible button, slider, check box and field gets a tooltip and an accessible name that say
// what it does, so that the skinned buttons can be told apart.

#include "shell/PlyraDlg.h"
#include "shell/resource.h"

using namespace platform::ui;

namespace {

struct ControlHelp {
    int id;
    const char* text;
};

// The hidden controls ("PL", "Eject", the speed change's start field, the animation control)
// are never shown and get none.
constexpr ControlHelp kHelp[] = {
    {IDC_PLAY, "Play"},
    {IDC_PAUSE, "Pause"},
    {IDC_CLOSE, "Stop and rewind"},
    {IDC_BACK, "Back 5 seconds"},
    {IDC_FORWARD, "Forward 5 seconds"},
    {IDC_OPEN, "Open a file"},
    {IDC_REPEAT, "Repeat"},
    {IDC_REC, "Record / stop / play back"},
    {IDC_SPEED_UP, "Slower from here: 1.33 × as long, same pitch"},
    {IDC_SLOW_DOWN, "Faster from here: 0.8 × as long, same pitch"},
    {IDC_NEXT, "Animation faster"},
    {IDC_PREVIOUS, "Animation slower"},
    {IDC_CHANNELS, "Channels"},
    {IDC_BITS, "Bits per sample"},
    {IDC_KHZ, "Sample rate in kHz"},
    {IDC_VOLUME_SLIDER, "Volume"},
    {IDC_SOUND_CHECK, "Sound on"},
    {IDC_AUTO, "Play on open"},
    {IDC_EXIT, "Exit"},
    // The position slider and the read-only fields of the title and the time line.
    {IDC_POS_SLIDER, "Position"},
    {IDC_TITLE, "Title"},
    {IDC_ELAPSED_MIN, "Elapsed minutes"},
    {IDC_ELAPSED_SEC, "Elapsed seconds"},
    {IDC_TOTAL_MIN, "Total minutes"},
    {IDC_TOTAL_SEC, "Total seconds"},
};

}  // namespace

void CPlyraDlg::DescribeControls()
{
    for (const ControlHelp& help : kHelp) {
        if (Window* control = getDlgItem(help.id)) {
            control->setToolTip(help.text);
            control->setAccessibleName(help.text);
        }
    }
    // Repeat is on or off: a screen reader hears it as a toggle, checked while on (OnRepeat
    // keeps the state).
    m_btnRepeat.setCheckable(true);
}
