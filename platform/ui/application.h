#pragma once
// The application object: one per program, constructed before main() runs the program.
// run() makes the toolkit's application, sets the look, and calls initInstance(); the program
// ends when initInstance() returns (a dialog-based program runs its main window modally there).
//
// Threads: the thread that calls run() becomes the window thread.

#include "platform/ui/colors.h"
#include "platform/ui/resources.h"

#include <string>
#include <vector>

namespace platform::ui {

class Window;

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object, or null.
    static Application* instance();

    // Runs the program: returns exitInstance()'s code.
    int run(int argc, char** argv);

    // The look of every dialog and message box: background, and text of static texts,
    // read-only edits and check boxes.
    void setDialogBkColor(Rgb background, Rgb text);
    // The three-dimensional look of the standard controls.
    void enable3dControls();

    void setMainWindow(Window* window) { m_mainWindow = window; }
    Window* mainWindow() const { return m_mainWindow; }

    Icon loadIcon(int id) const { return resources::icon(id); }
    std::string title() const;

protected:
    // Runs on the window thread once the toolkit is ready.
    virtual bool initInstance() = 0;
    virtual int exitInstance() { return 0; }

private:
    Window* m_mainWindow = nullptr;
};

// The program's arguments as the system gave them (bytes, not necessarily UTF-8), the program's
// name first and without the toolkit's own options, once run() has made the toolkit's
// application; empty before (and in tests).
const std::vector<std::string>& commandLineBytes();

// Makes sure a toolkit application exists (tests): offscreen unless a platform is set, fonts
// registered. Returns false when none could be made.
bool ensureApplication();

}  // namespace platform::ui
