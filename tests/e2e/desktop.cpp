/*
 * Drives an X display by running one xdotool command for each user action or query, and
 * ImageMagick for the picture of the screen. Most methods go through run(), which turns a time-out
 * or a bad exit status into an exception and hands back standard output. The two queries whose
 * failing status counts as an answer call runTool() directly. Each tool gets the same environment
 * and time limit, both set at construction, and the object keeps no other state: where the pointer
 * is and which buttons are down is known to the X server alone.
 */
#include "tests/e2e/desktop.h"

#include "tests/support/work_dir.h"

#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

// Builds the command line for error messages, without quoting: {"xdotool", "key"} gives "xdotool
// key".
std::string joined(const std::vector<std::string>& argv)
{
    std::string s;
    for (const std::string& a : argv)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

}  // namespace

Desktop::Desktop(Environment env, Millis toolTimeout) : m_env(std::move(env)), m_timeout(toolTimeout) {}

std::string Desktop::run(const std::vector<std::string>& argv) const
{
    const ToolResult r = runTool(argv, m_env, m_timeout);
    // The time-out is tested first, so a hung tool is reported as such and not by its exit status.
    if (r.timedOut) throw std::runtime_error("'" + joined(argv) + "' did not finish in time");
    if (!r.status.isSuccess())
        throw std::runtime_error("'" + joined(argv) + "' failed (" + r.status.describe() + "): " + r.err);
    return r.out;
}

std::vector<WindowId> Desktop::visibleWindows(const std::string& titleRegex) const
{
    // A search that finds nothing ends with status 1: that is an answer, not a failure.
    const ToolResult r = runTool({"xdotool", "search", "--onlyvisible", "--name", titleRegex}, m_env, m_timeout);
    // A hang still throws, so an empty list never stands for a search that was cut off.
    if (r.timedOut) throw std::runtime_error("xdotool search did not finish in time");
    std::vector<WindowId> found;
    std::istringstream in(r.out);
    WindowId w = 0;
    // One decimal id per line: "12\n34\n" gives {12, 34}, and no output gives an empty list.
    while (in >> w)
        found.push_back(w);
    return found;
}

std::string Desktop::title(WindowId w) const
{
    std::string t = run({"xdotool", "getwindowname", std::to_string(w)});
    // Takes off only the newline the tool adds, as a title may itself end in one.
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

WindowGeometry Desktop::geometry(WindowId w) const
{
    // --shell prints WINDOW=, X=, Y=, WIDTH=, HEIGHT=, SCREEN= lines.
    std::istringstream in(run({"xdotool", "getwindowgeometry", "--shell", std::to_string(w)}));
    WindowGeometry g;
    std::string line;
    int seen = 0;
    while (std::getline(in, line)) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        // The value is converted before the name is looked at, so the lines that are not used must
        // hold a number too, or stoi throws.
        const int value = std::stoi(line.substr(eq + 1));
        if (name == "X") {
            g.x = value;
            ++seen;
        } else if (name == "Y") {
            g.y = value;
            ++seen;
        } else if (name == "WIDTH") {
            g.width = value;
            ++seen;
        } else if (name == "HEIGHT") {
            g.height = value;
            ++seen;
        }
    }
    // Four matches mean that position and size were all reported; with fewer, some fields would
    // still hold their default 0.
    if (seen != 4) throw std::runtime_error("xdotool getwindowgeometry: unexpected output");
    return g;
}

WindowId Desktop::focusedWindow() const
{
    const ToolResult r = runTool({"xdotool", "getwindowfocus", "-f"}, m_env, m_timeout);
    if (r.timedOut) throw std::runtime_error("xdotool getwindowfocus did not finish in time");
    std::istringstream in(r.out);
    WindowId w = 0;
    in >> w;
    // A failed query gives 0, as does output that does not start with a number.
    return r.status.isSuccess() ? w : 0;
}

void Desktop::focus(WindowId w) const
{
    run({"xdotool", "windowfocus", "--sync", std::to_string(w)});
}

void Desktop::click(int x, int y) const
{
    // "mousemove --sync" waits for the pointer to move, which takes many seconds when it is
    // already there (a second click on the same control): then it only clicks.
    const std::string at = run({"xdotool", "getmouselocation", "--shell"});
    // The match must start at the first character, and the final newline ends the Y value: y = 34
    // does not match "Y=345".
    if (at.find("X=" + std::to_string(x) + "\nY=" + std::to_string(y) + "\n") == 0) {
        run({"xdotool", "click", "1"});
        return;
    }
    run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

void Desktop::rightClick(int x, int y) const
{
    run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "3"});
}

// The button stays down after this returns. A drag is press(), any number of moveTo() calls, then
// release().
void Desktop::press(int x, int y) const
{
    run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "mousedown", "1"});
}

void Desktop::moveTo(int x, int y) const
{
    run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
}

void Desktop::release() const
{
    run({"xdotool", "mouseup", "1"});
}

void Desktop::type(const std::string& text) const
{
    // After "--" a text that starts with a dash is typed and not read as an option.
    run({"xdotool", "type", "--", text});
}

void Desktop::key(const std::string& keys) const
{
    run({"xdotool", "key", "--", keys});
}

ScreenImage Desktop::screenshot(const std::string& ppmPath) const
{
    // The system's ImageMagick by its full path: another `import` may come first on PATH.
    run({"/usr/bin/import", "-window", "root", "-depth", "8", "ppm:" + ppmPath});
    // The picture goes through the file, which stays at ppmPath afterwards.
    auto image = ScreenImage::fromPpm(readFile(ppmPath));
    if (!image) throw std::runtime_error("the screenshot " + ppmPath + " is not a binary PPM");
    return *image;
}

std::string escapeRegex(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Puts a backslash before each special character, so "a.b (1)" becomes "a\.b \(1\)" and
        // matches only itself.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace e2e
