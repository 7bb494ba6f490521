#include "tests/e2e/program_session.h"

#include "tests/e2e/window_close.h"
#include "tests/support/eventually.h"

#include <algorithm>
#include <stdexcept>

namespace e2e {

namespace {

// How often a wait looks again.
constexpr Millis kPollStep{20};

// The title of a box with this caption, anchored: "Plyra" must not match a title that merely
// contains it. Qt may append the application's display name after an em dash.
std::string boxTitleRegex(const std::string& caption)
{
    return "^" + escapeRegex(caption) + "( \xe2\x80\x94 .*)?$";
}

}  // namespace

ProgramSession::ProgramSession(SessionOptions options) : m_options(std::move(options))
{
    if (m_options.program.empty()) throw std::runtime_error("ProgramSession: no program given");
    // Measured before anything starts, so a layout failure costs no server.
    (void)mainWindowLayout();

    m_server = std::make_unique<XServer>(m_options.root, m_dir.file("xvfb.log"), m_options.waitTimeout);
    Environment env = m_server->clientEnvironment();
    env.set("XDG_RUNTIME_DIR", m_dir.makePrivateDir("runtime"));
    env.set("QT_QPA_PLATFORM", "xcb");
    env.set("QT_FONT_DPI", "96");
    env.set("QT_LOGGING_RULES", "plyra.trace.debug=true");
    env.set("QT_MESSAGE_PATTERN", "%{category}: %{message}");
    env.unset("QT_SCALE_FACTOR");
    env.unset("QT_SCREEN_SCALE_FACTORS");
    env.unset("QT_AUTO_SCREEN_SCALE_FACTOR");
    m_desktop = std::make_unique<Desktop>(env, m_options.waitTimeout);

    for (const auto& [name, value] : m_options.env)
        env.set(name, value);
    SpawnOptions spawn;
    spawn.argv = {m_options.program};
    spawn.argv.insert(spawn.argv.end(), m_options.args.begin(), m_options.args.end());
    spawn.env = env;
    spawn.stdoutPath = m_dir.file("program.out");
    spawn.stderrPath = m_dir.file("program.err");
    spawn.workingDir = m_options.workingDir;
    m_program = ChildProcess::spawn(spawn);
    waitForMainWindow();
}

ProgramSession::~ProgramSession()
{
    // The program first: it is a client of the server.
    m_program.kill();
    m_desktop.reset();
    m_server.reset();
}

void ProgramSession::fail(const std::string& what) const
{
    throw std::runtime_error(what + "\n--- the program's trace:\n" + trace());
}

void ProgramSession::awaitOrFail(const std::function<bool()>& done, const std::string& late, const std::string& awaited)
{
    bool ended = false;
    const bool held = eventually(
        [&] {
            if (done()) return true;
            ended = !awaited.empty() && !m_program.isRunning();
            return ended;
        },
        m_options.waitTimeout, kPollStep);
    if (ended) fail("the program ended while " + awaited);
    if (!held) fail(late);
}

void ProgramSession::waitForMainWindow()
{
    const std::string titleRegex = escapeRegex(kMainTitle);
    awaitOrFail(
        [&] {
            const std::vector<WindowId> found = m_desktop->visibleWindows(titleRegex);
            if (!found.empty()) m_mainWindow = found.front();
            return !found.empty();
        },
        "the main window was not shown in time", "its main window was awaited");
    m_geometry = m_desktop->geometry(m_mainWindow);
    // The program brings its window to the foreground; keys typed before that would be lost.
    awaitOrFail([&] { return m_desktop->focusedWindow() == m_mainWindow; },
                "the main window did not take the keyboard focus", "");
}

platform::ui::Point ProgramSession::toScreen(platform::ui::Point p) const
{
    return platform::ui::Point{m_geometry.x + p.x, m_geometry.y + p.y};
}

PixelRect ProgramSession::onScreen(const platform::ui::Rect& windowRect) const
{
    const platform::ui::Point tl = toScreen(platform::ui::Point{windowRect.left, windowRect.top});
    return PixelRect{tl.x, tl.y, tl.x + windowRect.width(), tl.y + windowRect.height()};
}

void ProgramSession::clickWindowPoint(platform::ui::Point windowPoint)
{
    const platform::ui::Point s = toScreen(windowPoint);
    m_desktop->click(s.x, s.y);
}

void ProgramSession::rightClickWindowPoint(platform::ui::Point windowPoint)
{
    const platform::ui::Point s = toScreen(windowPoint);
    m_desktop->rightClick(s.x, s.y);
}

void ProgramSession::clickControl(int id)
{
    clickWindowPoint(layout().windowCentreOf(id));
}

void ProgramSession::type(const std::string& text)
{
    m_desktop->type(text);
}

void ProgramSession::key(const std::string& keys)
{
    m_desktop->key(keys);
}

void ProgramSession::sendWindowClose()
{
    if (!e2e::sendWindowClose(m_server->display(), m_mainWindow))
        fail("the main window takes no WM_DELETE_WINDOW request");
}

MessageBoxSeen ProgramSession::waitForMessageBox(const std::string& caption)
{
    const std::string regex = boxTitleRegex(caption);
    MessageBoxSeen seen;
    awaitOrFail(
        [&] {
            std::vector<WindowId> found = m_desktop->visibleWindows(regex);
            std::erase(found, m_mainWindow);
            // Only boxes traced since the last one this returned: an earlier box of the same
            // caption is not this one.
            const std::vector<TracedBox> traced = tracedBoxes();
            for (std::size_t i = m_boxesReturned; !found.empty() && i < traced.size(); ++i) {
                if (traced[i].caption == caption) {
                    m_boxesReturned = i + 1;
                    seen = MessageBoxSeen{found.front(), caption, traced[i].text};
                    return true;
                }
            }
            return false;
        },
        "no box \"" + caption + "\" was shown in time", "a box \"" + caption + "\" was awaited");
    return seen;
}

void ProgramSession::dismiss(const MessageBoxSeen& box)
{
    m_desktop->focus(box.window);
    m_desktop->key("Return");
    const std::string regex = boxTitleRegex(box.caption);
    awaitOrFail(
        [&] {
            const std::vector<WindowId> found = m_desktop->visibleWindows(regex);
            return std::find(found.begin(), found.end(), box.window) == found.end();
        },
        "the box \"" + box.caption + "\" did not go away", "");
    // The program gives the keyboard back to its window once the box is gone, as a window manager
    // would (there is none here). A box shown after this one may have taken it since, and the
    // program may be ending (the box was its last question): then nothing waits.
    awaitOrFail(
        [&] {
            if (!isMainWindowVisible()) return true;
            const WindowId focused = m_desktop->focusedWindow();
            return focused == m_mainWindow || (focused != 0 && focused != box.window && isVisible(focused));
        },
        "the main window did not have the keyboard back after the box \"" + box.caption + "\"", "");
}

void ProgramSession::waitForTraced(const std::string& line, std::size_t count)
{
    awaitOrFail([&] { return e2e::tracedLines(trace(), line) >= count; },
                "the program did not trace \"" + line + "\" in time", "\"" + line + "\" was awaited in its trace");
}

WindowId ProgramSession::waitForOtherWindowFocused()
{
    WindowId focused = 0;
    awaitOrFail(
        [&] {
            focused = m_desktop->focusedWindow();
            return focused != 0 && focused != m_mainWindow && isVisible(focused);
        },
        "no other window took the keyboard in time", "another window was awaited");
    return focused;
}

void ProgramSession::waitUntilGone(WindowId w)
{
    awaitOrFail([&] { return !isVisible(w); }, "a window did not go away in time", "");
}

void ProgramSession::chooseInFileDialog(const std::string& path)
{
    WindowId dialog = 0;
    awaitOrFail(
        [&] {
            if (e2e::tracedFileDialogs(trace()) <= m_fileDialogsUsed) return false;
            const WindowId focused = m_desktop->focusedWindow();
            if (focused == 0 || focused == m_mainWindow || !isVisible(focused)) return false;
            dialog = focused;
            return true;
        },
        "no open-file dialog took the keyboard in time", "an open-file dialog was awaited");
    ++m_fileDialogsUsed;
    m_desktop->type(path);
    m_desktop->key("Return");
    awaitOrFail([&] { return !isVisible(dialog); }, "the open-file dialog did not go away after Return on " + path, "");
    // The dialog leaves the screen before its loop ends: a click or key sent in between can go
    // to the dialog that is going away instead of the window.
    awaitOrFail([&] { return e2e::tracedClosedFileDialogs(trace()) >= m_fileDialogsUsed; },
                "the open-file dialog's loop did not end after Return on " + path, "its open-file dialog was closing");
    // The program gives the keyboard back to its window itself, as a window manager would (there
    // is none here), before it says the dialog closed; a box the Open showed (the file cannot be
    // played) may have taken it since.
    const auto shownByTheOpen = [&](WindowId w) { return w != 0 && w != m_mainWindow && w != dialog && isVisible(w); };
    const WindowId focused = m_desktop->focusedWindow();
    if (!isMainWindowVisible() || focused == m_mainWindow || shownByTheOpen(focused)) return;
    fail("the main window did not have the keyboard back when its open-file dialog had closed");
}

std::vector<TracedBox> ProgramSession::tracedBoxes() const
{
    return e2e::tracedBoxes(trace());
}

std::string ProgramSession::trace() const
{
    return readFile(m_dir.file("program.err"));
}

ScreenImage ProgramSession::screenshot()
{
    return m_desktop->screenshot(m_dir.file("screen" + std::to_string(m_screenshots++) + ".ppm"));
}

ScreenImage ProgramSession::waitForColour(platform::ui::Point windowPoint, Rgb colour)
{
    const platform::ui::Point s = toScreen(windowPoint);
    std::optional<ScreenImage> image;
    const auto shows = [&] { return image->contains(s.x, s.y) && image->at(s.x, s.y) == colour; };
    if (eventually(
            [&] {
                image = screenshot();
                return shows();
            },
            m_options.waitTimeout, kPollStep))
        return *image;
    const std::string seen = image->contains(s.x, s.y) ? image->at(s.x, s.y).describe() : "nothing";
    fail("the screen did not show " + colour.describe() + " at window point (" + std::to_string(windowPoint.x) + ", " +
         std::to_string(windowPoint.y) + "); it shows " + seen);
}

bool ProgramSession::isVisible(WindowId w) const
{
    const std::vector<WindowId> all = m_desktop->visibleWindows("");
    return std::find(all.begin(), all.end(), w) != all.end();
}

bool ProgramSession::isMainWindowVisible() const
{
    const std::vector<WindowId> found = m_desktop->visibleWindows(escapeRegex(kMainTitle));
    return std::find(found.begin(), found.end(), m_mainWindow) != found.end();
}

bool ProgramSession::isRunning()
{
    return m_program.isRunning();
}

ExitStatus ProgramSession::waitForExit()
{
    if (auto status = m_program.waitFor(m_options.waitTimeout)) return *status;
    fail("the program did not end in time");
}

std::string ProgramSession::keepFiles()
{
    m_dir.keep();
    return m_dir.path();
}

}  // namespace e2e
