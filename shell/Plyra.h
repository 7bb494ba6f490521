#pragma once
// The application object: sets the look of all dialogs and runs the main window modally.

#include "platform/ui/application.h"

class CPlyraApp : public platform::ui::Application {
public:
    CPlyraApp();
    ~CPlyraApp() override;

protected:
    // Returns false: the program ends as soon as the main window has closed.
    bool initInstance() override;
    // 0, or the code of a start that ended without a window of its own.
    int exitInstance() override;
    friend bool RunPlyraStartUp(CPlyraApp& app);

private:
    int m_exitCode = 0;
};

// The start-up steps of the application (command line and session bus, colours, 3-D look, the
// modal main window), apart from the global object so that tests can run them.
bool RunPlyraStartUp(CPlyraApp& app);
