#include "shell/Plyra.h"

#include "shell/MediaTempoEngine.h"
#include "shell/PlyraDesktop.h"
#include "shell/PlyraDlg.h"
#include "shell/PlyraResources.h"

#include "platform/desktop/desktop.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/prompt.h"

CPlyraApp::CPlyraApp() = default;
CPlyraApp::~CPlyraApp() = default;

bool CPlyraApp::initInstance()
{
    return RunPlyraStartUp(*this);
}

int CPlyraApp::exitInstance()
{
    return m_exitCode;
}

bool RunPlyraStartUp(CPlyraApp& app)
{
    // The command line and the session bus first: a second start hands its file to the window
    // that runs already and ends here.
    platform::desktop::Desktop desktop;
    if (!desktop.runsHere()) {
        app.m_exitCode = desktop.exitCode();
        return false;
    }

    RegisterPlyraResources();
    // The media windows play at a tempo and pitch through the player's own re-timing.
    InstallMediaTempoEngine();
    app.setDialogBkColor(platform::ui::Rgb{156, 24, 24}, platform::ui::Rgb{49, 207, 49});
    app.enable3dControls();

    CPlyraDlg dlg;
    CPlyraDesktop player(dlg);
    desktop.serve(player, dlg);
    app.setMainWindow(&dlg);
    platform::ui::onEndSignals([&dlg] { dlg.OnEndSignal(); });
    // A window thread stuck in a call that does not return cannot finish the take: the
    // last-resort thread does, and ends the program.
    platform::ui::onUnansweredEndSignals([&dlg] { dlg.FinishRecordingFile(); });
    dlg.doModal();
    // While the window object finishes (its take, its sound threads) no loop runs: a signal
    // that comes now waits unread, and the program ends by itself, or by the last resort, which
    // leaves the window object alone from here on.
    platform::ui::onEndSignals([] {});
    platform::ui::onUnansweredEndSignals([] {});
    app.setMainWindow(nullptr);
    desktop.stop();
    return false;
}
