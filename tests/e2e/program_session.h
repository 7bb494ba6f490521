#pragma once
// One run of the real program under a private X server, driven as a user drives it: the
// session starts Xvfb, starts the program, finds its main window by title, clicks controls by
// their number, types, sends the window manager's close request, finds message boxes by caption
// (and reads their text from the program's trace), dismisses them, takes screenshots and waits
// for the program's exit. It ends the program and the server by their PIDs when it goes, also
// after a failure.
//
// Every wait has a time-out (generous: CI may have 2 cores) and throws std::runtime_error when
// it runs out; none sleeps longer than a short polling step.
//
// Threads: one test thread.

#include "tests/e2e/desktop.h"
#include "tests/e2e/trace_log.h"
#include "tests/support/child_process.h"
#include "tests/support/main_window_layout.h"
#include "tests/support/screen_image.h"
#include "tests/support/work_dir.h"
#include "tests/support/x_server.h"

#include "platform/ui/types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct SessionOptions {
    std::string program;            // full path of the program
    std::vector<std::string> args;  // its arguments
    Rgb root{32, 64, 96};           // the screen's colour around the window
    Millis waitTimeout{20000};      // for each wait: window, box, exit, tool
    // Extra variables for the program, NAME=value (the test bed's PULSE_* pass through anyway).
    std::vector<std::pair<std::string, std::string>> env;
    // Its current folder (where a take goes before any file was opened); empty: the test's own.
    std::string workingDir;
};

struct MessageBoxSeen {
    WindowId window = 0;
    std::string caption;
    std::string text;  // as the program traced it
};

class ProgramSession {
public:
    // The title of the main window: the program sets 39 blanks and this.
    static constexpr const char* kMainTitle = "ZAL PROJECT";

    // Starts the server and the program and waits until the main window is shown and has the
    // keyboard focus.
    explicit ProgramSession(SessionOptions options);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    const Desktop& desktop() const { return *m_desktop; }
    const XServer& server() const { return *m_server; }
    const MainWindowLayout& layout() const { return mainWindowLayout(); }
    WindowId mainWindow() const { return m_mainWindow; }
    WindowGeometry mainWindowGeometry() const { return m_geometry; }
    pid_t programPid() const { return m_program.pid(); }

    // Window coordinates (origin: the frame's outer top-left corner) to the screen.
    platform::ui::Point toScreen(platform::ui::Point windowPoint) const;
    // A rectangle in window coordinates, on the screen.
    PixelRect onScreen(const platform::ui::Rect& windowRect) const;

    void clickWindowPoint(platform::ui::Point windowPoint);
    void rightClickWindowPoint(platform::ui::Point windowPoint);
    // Clicks the centre of the control numbered `id`, where the template puts it.
    void clickControl(int id);
    void type(const std::string& text);
    void key(const std::string& keys);
    // The window-close request, as a window manager sends it, to the main window.
    void sendWindowClose();

    // Waits for a visible box whose title is `caption` and for its trace line, the first one
    // traced after the box this returned last.
    MessageBoxSeen waitForMessageBox(const std::string& caption);
    // Gives the box the focus, presses Return, waits until it is gone and gives the keyboard
    // back to the main window (when that is still there), as a window manager does.
    void dismiss(const MessageBoxSeen& box);
    // Waits for the next open-file dialog (its trace line, then its window with the keyboard),
    // types `path` into its file-name field, which has the keyboard, presses Return, waits
    // until the dialog is gone and gives the keyboard back to the main window.
    void chooseInFileDialog(const std::string& path);
    // Waits until the program has traced `line` (without "plyra.trace: ") `count` times in all.
    void waitForTraced(const std::string& line, std::size_t count = 1);
    // Waits for a window other than the main one to have the keyboard, and returns it.
    WindowId waitForOtherWindowFocused();
    // Waits until the window `w` is no longer visible.
    void waitUntilGone(WindowId w);
    // Every box the program has shown so far, from its trace.
    std::vector<TracedBox> tracedBoxes() const;
    // The program's standard error so far.
    std::string trace() const;

    ScreenImage screenshot();
    // Waits until the screen shows `colour` at the window point (the program has painted).
    ScreenImage waitForColour(platform::ui::Point windowPoint, Rgb colour);

    bool isMainWindowVisible() const;
    bool isRunning();
    // Its exit status once it has ended, throwing when it has not within the time-out.
    ExitStatus waitForExit();

    // Keeps the work folder (server log, trace, screenshots) for a look after a failure.
    std::string keepFiles();

private:
    void waitForMainWindow();
    // Whether `w` is on the screen, whatever its title (a file dialog's is the desktop's default).
    bool isVisible(WindowId w) const;
    [[noreturn]] void fail(const std::string& what) const;
    // Waits until `done` holds, at most the session's wait time-out: fails with `late` when it
    // does not, and at once with "the program ended while <awaited>" when the program ends first
    // (unless `awaited` is empty: the program may end then).
    void awaitOrFail(const std::function<bool()>& done, const std::string& late, const std::string& awaited);

    SessionOptions m_options;
    WorkDir m_dir;
    std::unique_ptr<XServer> m_server;
    std::unique_ptr<Desktop> m_desktop;
    ChildProcess m_program;
    WindowId m_mainWindow = 0;
    WindowGeometry m_geometry;
    int m_screenshots = 0;
    std::size_t m_boxesReturned = 0;    // traced boxes up to here were returned by waitForMessageBox
    std::size_t m_fileDialogsUsed = 0;  // traced file dialogs up to here were answered by chooseInFileDialog
};

}  // namespace e2e
