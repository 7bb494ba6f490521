// What the desktop makes of the window, seen through clients nobody here wrote: a screen reader's
// view over AT-SPI (pyatspi on a private accessibility bus) names the speed buttons by what they
// do; under a window manager (openbox) a drag on the window's body moves the window through the
// window manager's own move; and a Wayland compositor (weston, headless) runs the player, which
// ends there as on X when it is told to. (That a drag under Wayland asks the compositor for its
// move is shown at the window layer: headless weston has no input devices to drag with.)

#include "tests/e2e/program_fixture.h"
#include "tests/e2e/session_bus.h"
#include "tests/support/eventually.h"

#include "shell/resource.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace e2e {
namespace {

constexpr Millis kTool{20000};

// The lines of `text` split at tabs.
std::vector<std::vector<std::string>> tabbedLines(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        rows.push_back(std::move(fields));
    }
    return rows;
}

class DesktopFaceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure()) {
            m_files.keep();
            std::cerr << "files kept in " << m_files.path() << "\n";
            if (m_session) std::cerr << "--- the program's trace:\n" << m_session->trace() << "---\n";
        }
        // The program first, then what it talked to.
        m_session.reset();
        m_windowManager.terminate(Millis{2000});
        m_accessibilityBus.terminate(Millis{2000});
    }

    // Polls `ready` (a client's answer: each look runs a tool) until it holds, for at most `within`.
    template <typename Ready>
    bool waitUntil(Ready ready, Millis within = Millis{10000})
    {
        return eventually(ready, within, Millis{50});
    }

    // Starts `argv` in `env`, its errors kept in "<name>.err" of the test's folder.
    ChildProcess startHelper(std::vector<std::string> argv, const Environment& env, const std::string& name)
    {
        SpawnOptions spawn;
        spawn.argv = std::move(argv);
        spawn.env = env;
        spawn.stderrPath = m_files.file(name + ".err");
        return ChildProcess::spawn(spawn);
    }

    // Runs `probe` in `env` until what it prints holds `mark`, for at most 10 s.
    bool waitForOutput(const std::vector<std::string>& probe, const Environment& env, const std::string& mark)
    {
        return waitUntil([&] { return runTool(probe, env, kTool).out.find(mark) != std::string::npos; });
    }

    // The accessibility bus launcher of the desktop, started here on the private session bus
    // (and not by the bus's activation, so that it ends by its PID with the test).
    void startAccessibilityBus()
    {
        Environment env = m_bus.clientEnvironment(Environment::current());
        env.unset("DISPLAY");
        env.set("XDG_RUNTIME_DIR", m_files.makePrivateDir("a11y-runtime"));
        m_accessibilityBus =
            startHelper({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env, "at-spi-bus-launcher");
        ASSERT_TRUE(waitForOutput({"gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o",
                                   "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.NameHasOwner", "org.a11y.Bus"},
                                  env, "true"))
            << "the accessibility bus did not come up: " << readFile(m_files.file("at-spi-bus-launcher.err"));
    }

    void startProgram(std::vector<std::pair<std::string, std::string>> env = {})
    {
        SessionOptions options;
        options.workingDir = m_files.path();  // where a take goes
        options.program = programPath();
        options.env = std::move(env);
        options.env.emplace_back("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        m_session = std::make_unique<ProgramSession>(options);
    }

    // openbox on the session's X server; returns once it manages the screen.
    void startWindowManager()
    {
        Environment env = m_session->server().clientEnvironment();
        env.set("HOME", m_files.makePrivateDir("home"));
        env.set("XDG_CONFIG_HOME", m_files.makePrivateDir("config"));
        env.set("XDG_CACHE_HOME", m_files.makePrivateDir("cache"));
        m_windowManager = startHelper({"openbox", "--sm-disable"}, env, "openbox");
        ASSERT_TRUE(waitForOutput({"xprop", "-root", "_NET_SUPPORTED"}, env, "_NET_WM_MOVERESIZE"))
            << "openbox does not manage the screen: " << readFile(m_files.file("openbox.err"));
        // openbox takes the windows that were there before it one by one, reparenting each into a
        // frame of its own; a drag begun before it holds the main window reaches the window alone.
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", m_session->mainWindow());
        ASSERT_TRUE(waitForOutput({"xprop", "-root", "_NET_CLIENT_LIST"}, env, id))
            << "openbox does not manage the main window " << id;
    }

    WorkDir m_files{"plyra-e2e-face"};
    SessionBus m_bus;
    ChildProcess m_accessibilityBus;
    ChildProcess m_windowManager;
    std::unique_ptr<ProgramSession> m_session;
};

TEST_F(DesktopFaceTest, AScreenReaderNamesTheSpeedButtonsByWhatTheyDo)
{
    startAccessibilityBus();
    startProgram({{"QT_ACCESSIBILITY", "1"}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});

    // The system's python, which has the AT-SPI bindings (another python3 may come first on PATH).
    const ToolResult view =
        runTool({"/usr/bin/python3", PLYRA_SOURCE_DIR "/tests/e2e/screen_reader_view.py", "Plyra", "15"},
                m_bus.clientEnvironment(Environment::current()), kTool);
    ASSERT_TRUE(view.status.isSuccess()) << view.status.describe() << "\n" << view.err;

    std::map<std::string, std::vector<std::string>> buttons;  // name: descriptions
    for (const std::vector<std::string>& row : tabbedLines(view.out))
        if (row.size() == 5 && row[0] == "push button") buttons[row[1]].push_back(row[2]);
    for (const char* name :
         {"Slower from here: 1.33 × as long, same pitch", "Faster from here: 0.8 × as long, same pitch"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(buttons[name].size(), 1u) << view.out;
        EXPECT_EQ(buttons[name].front(), name) << "the tooltip says something else";
    }
    for (const auto& [name, descriptions] : buttons)
        EXPECT_EQ(name.find("Speed"), std::string::npos) << "a button is still named \"" << name << "\"";
}

// Repeat is an on/off control to a screen reader (a check box, as the toolkit names a checkable
// button), checked while it is on, whether the window's button or the desktop (MPRIS
// LoopStatus) turned it on.
TEST_F(DesktopFaceTest, AScreenReaderHearsRepeatAsAnOnOffControlCheckedWhileOn)
{
    startAccessibilityBus();
    startProgram({{"QT_ACCESSIBILITY", "1"}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    // The Repeat row: its role, and whether it is checked.
    const auto repeat = [&]() -> std::pair<std::string, bool> {
        const ToolResult view =
            runTool({"/usr/bin/python3", PLYRA_SOURCE_DIR "/tests/e2e/screen_reader_view.py", "Plyra", "15"},
                    m_bus.clientEnvironment(Environment::current()), kTool);
        EXPECT_TRUE(view.status.isSuccess()) << view.status.describe() << "\n" << view.err;
        for (const std::vector<std::string>& row : tabbedLines(view.out))
            if (row.size() == 5 && row[1] == "Repeat") return {row[0], row[3].find("checked") != std::string::npos};
        ADD_FAILURE() << "no Repeat control in\n" << view.out;
        return {};
    };
    const auto off = repeat();
    EXPECT_EQ(off.first, "check box");
    EXPECT_FALSE(off.second);
    m_session->clickControl(IDC_REPEAT);
    EXPECT_TRUE(waitUntil([&] { return repeat().second; })) << "Repeat on is not checked";
    // Off from the desktop, as playerctl loop None does it; on again.
    const auto loop = [&](const char* status) {
        return runTool({"gdbus", "call", "--session", "-d", "org.mpris.MediaPlayer2.plyra", "-o",
                        "/org/mpris/MediaPlayer2", "-m", "org.freedesktop.DBus.Properties.Set",
                        "org.mpris.MediaPlayer2.Player", "LoopStatus", status},
                       m_bus.clientEnvironment(Environment::current()), kTool);
    };
    ASSERT_TRUE(loop("<'None'>").status.isSuccess());
    EXPECT_TRUE(waitUntil([&] { return !repeat().second; })) << "Repeat off is still checked";
    ASSERT_TRUE(loop("<'Track'>").status.isSuccess());
    EXPECT_TRUE(waitUntil([&] { return repeat().second; })) << "Repeat on again is not checked";
}

// The format fields are what a screen reader reads back: after a take, the Open that opens it
// shows the take's own format (22.05 kHz mono), not what the fields held before.
TEST_F(DesktopFaceTest, AfterATakeTheOpenShowsItsFormatInTheFields)
{
    startAccessibilityBus();
    startProgram({{"QT_ACCESSIBILITY", "1"}, {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}});
    const auto fields = [&] {
        std::map<std::string, std::string> text;  // name: text
        const ToolResult view =
            runTool({"/usr/bin/python3", PLYRA_SOURCE_DIR "/tests/e2e/screen_reader_view.py", "Plyra", "15"},
                    m_bus.clientEnvironment(Environment::current()), kTool);
        EXPECT_TRUE(view.status.isSuccess()) << view.status.describe() << "\n" << view.err;
        for (const std::vector<std::string>& row : tabbedLines(view.out))
            if (row.size() == 5) text[row[1]] = row[4];
        return text;
    };
    m_session->clickControl(IDC_REC);
    const std::string take = m_files.file("rec.pcm");
    ASSERT_TRUE(waitUntil([&] {
        std::error_code ec;
        return std::filesystem::file_size(take, ec) > 46 + 22050 && !ec;
    }));
    m_session->clickControl(IDC_REC);   // Stop
    m_session->clickControl(IDC_OPEN);  // the take, without a dialog
    std::map<std::string, std::string> shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = fields();
        return shown["Title"] == "REC";
    })) << "the take did not open";
    EXPECT_EQ(shown["Channels"], "1");
    EXPECT_EQ(shown["Bits per sample"], "16");
    EXPECT_EQ(shown["Sample rate in kHz"], "22.05");
    EXPECT_EQ(m_session->tracedBoxes(), std::vector<TracedBox>{}) << m_session->trace();
}

TEST_F(DesktopFaceTest, ADragOnTheBodyMovesTheWindowUnderAWindowManager)
{
    startProgram();
    startWindowManager();
    const Desktop& desktop = m_session->desktop();
    const WindowGeometry before = desktop.geometry(m_session->mainWindow());

    // A point of the window's own background, well inside the round region.
    const std::vector<platform::ui::Point> body = m_session->layout().backgroundPoints();
    ASSERT_FALSE(body.empty());
    const platform::ui::Point from = body[body.size() / 2];
    const int fromX = before.x + from.x, fromY = before.y + from.y;
    desktop.press(fromX, fromY);
    // Past the desktop's drag distance first: that is where the move starts.
    desktop.moveTo(fromX + 20, fromY + 10);
    m_session->waitForTraced("window move: the window follows the mouse");
    desktop.moveTo(fromX + 120, fromY + 60);
    desktop.moveTo(fromX + 140, fromY + 70);
    // The grabbed point stays under the pointer, the drag's first pixels too.
    const auto underThePointer = [&] {
        const WindowGeometry at = desktop.geometry(m_session->mainWindow());
        return std::abs(at.x - before.x - 140) <= 1 && std::abs(at.y - before.y - 70) <= 1;
    };
    EXPECT_TRUE(waitUntil(underThePointer, Millis{5000}))
        << "moved by " << desktop.geometry(m_session->mainWindow()).x - before.x << ", "
        << desktop.geometry(m_session->mainWindow()).y - before.y << " for 140, 70";
    desktop.release();
    EXPECT_TRUE(underThePointer());

    // A click on the body is a click: the window stays.
    const WindowGeometry settled = desktop.geometry(m_session->mainWindow());
    desktop.click(settled.x + from.x, settled.y + from.y);
    const WindowGeometry clicked = desktop.geometry(m_session->mainWindow());
    EXPECT_EQ(clicked.x, settled.x);
    EXPECT_EQ(clicked.y, settled.y);
    EXPECT_TRUE(m_session->isRunning());
}

TEST(WaylandSession, ThePlayerRunsUnderAWaylandCompositorAndEndsWhenTold)
{
    WorkDir files("plyra-e2e-wayland");
    const std::string runtime = files.makePrivateDir("runtime");
    const std::string socket = "plyra-e2e";
    Environment env = Environment::current();
    env.set("XDG_RUNTIME_DIR", runtime);
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");
    env.unset("DBUS_SESSION_BUS_ADDRESS");
    SpawnOptions compositor;
    compositor.argv = {"weston",       "--backend=headless-backend.so",
                       "--use-pixman", "--socket=" + socket,
                       "--no-config",  "--idle-time=0"};
    compositor.env = env;
    compositor.stderrPath = files.file("weston.log");
    ChildProcess weston = ChildProcess::spawn(compositor);
    const auto listening = [&] { return std::filesystem::exists(runtime + "/" + socket); };
    eventually([&] { return listening() || !weston.isRunning(); }, kTool, Millis{20});
    ASSERT_TRUE(listening()) << "weston did not start: " << readFile(files.file("weston.log"));

    SpawnOptions player;
    player.argv = {programPath()};
    player.env = env;
    player.env.set("WAYLAND_DISPLAY", socket);
    player.env.set("QT_QPA_PLATFORM", "wayland");
    player.env.set("QT_LOGGING_RULES", "plyra.trace.debug=true");
    player.env.set("QT_MESSAGE_PATTERN", "%{category}: %{message}");
    // Qt's Wayland platform leaks what it keeps for the connection beneath the Wayland and EGL
    // libraries: only the slow unwinder reaches the frames that the suppressions name.
    if (const std::optional<std::string> asan = env.get("ASAN_OPTIONS"))
        player.env.set("ASAN_OPTIONS", *asan + ":fast_unwind_on_malloc=0");
    player.stderrPath = files.file("program.err");
    ChildProcess program = ChildProcess::spawn(player);
    const auto shown = [&] { return tracedLines(readFile(files.file("program.err")), "modal dialog 102") > 0; };
    eventually([&] { return shown() || !program.isRunning(); }, kTool, Millis{20});
    ASSERT_TRUE(shown()) << "the main window did not come up under weston:\n" << readFile(files.file("program.err"));
    EXPECT_TRUE(program.isRunning());

    ::kill(program.pid(), SIGTERM);
    const std::optional<ExitStatus> ended = program.waitFor(kTool);
    ASSERT_TRUE(ended) << "the player did not end on SIGTERM:\n" << readFile(files.file("program.err"));
    EXPECT_TRUE(ended->isSuccess()) << ended->describe() << "\n" << readFile(files.file("program.err"));
    weston.terminate(Millis{3000});
}

}  // namespace
}  // namespace e2e
