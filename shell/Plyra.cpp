#include "shell/Plyra.h"

#include "shell/PlyraDlg.h"
#include "shell/PlyraResources.h"

#include "platform/ui/prompt.h"

CPlyraApp::CPlyraApp() = default;
CPlyraApp::~CPlyraApp() = default;

bool CPlyraApp::initInstance()
{
    return RunPlyraStartUp(*this);
}

bool RunPlyraStartUp(CPlyraApp& app)
{
    RegisterPlyraResources();
    app.setDialogBkColor(platform::ui::Rgb{156, 24, 24}, platform::ui::Rgb{49, 207, 49});
    app.enable3dControls();

    CPlyraDlg dlg;
    app.setMainWindow(&dlg);
    dlg.doModal();
    app.setMainWindow(nullptr);
    return false;
}
