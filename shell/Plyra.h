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
    friend bool RunPlyraStartUp(CPlyraApp& app);
};

// The start-up steps of the application (colours, 3-D look, the modal main window), apart from
// the global object so that tests can run them.
bool RunPlyraStartUp(CPlyraApp& app);
