/*
 * Runs the program under test on a private session bus and questions it there through gdbus.
 * startProgram must come first, because the client environment is built from the running session.
 * signalled then polls the file that watchSignals has gdbus write.
 */
#include "tests/e2e/bus_fixture.h"

#include <iostream>
#include <thread>

namespace e2e {

void BusSessionTest::TearDown()
{
    if (HasFailure()) {
        m_files.keep();
        std::cerr << "fixtures, the monitor's recording and the bus signals kept in " << m_files.path() << "\n";
        // The session is null when a test failed before startProgram had built one.
        if (m_session) std::cerr << "--- the program's trace:\n" << m_session->trace() << "---\n";
    }
    m_signals.terminate(Millis{500});
    m_session.reset();
    m_listener.stopListening();
}

void BusSessionTest::startProgram(const std::vector<std::string>& args, const std::string& workingDir)
{
    m_listener.listen(m_files.file("monitor.raw"));
    SessionOptions options;
    options.program = programPath();
    options.args = args;
    options.env = {{"DBUS_SESSION_BUS_ADDRESS", m_bus.address()}};
    options.workingDir = workingDir;
    // Taken once listening has begun but before the program is spawned, so its sound lies after
    // this mark.
    m_start = m_listener.heardSoFar();
    m_session = std::make_unique<ProgramSession>(options);
}

Environment BusSessionTest::clientEnvironment() const
{
    Environment env = m_bus.clientEnvironment(m_session->server().clientEnvironment());
    env.set("QT_QPA_PLATFORM", "xcb");
    return env;
}

ToolResult BusSessionTest::gdbusCall(const std::string& method, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"gdbus", "call", "--session", "-d", kBusName, "-o", kObjectPath, "-m", method};
    // property("Volume") thus ends the command with "Get", the player interface and "Volume" as
    // separate arguments.
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv, clientEnvironment(), kTool);
}

std::string BusSessionTest::property(const std::string& name)
{
    const ToolResult r = gdbusCall("org.freedesktop.DBus.Properties.Get", {kPlayer, name});
    // EXPECT, since ASSERT cannot return from a non-void function.
    EXPECT_TRUE(r.status.isSuccess()) << "Get " << name << ": " << r.err;
    return r.out;
}

void BusSessionTest::watchSignals()
{
    SpawnOptions spawn;
    spawn.argv = {"stdbuf", "-oL", "gdbus", "monitor", "--session", "-d", kBusName};
    spawn.env = clientEnvironment();
    spawn.stdoutPath = m_files.file("signals.txt");
    m_signals = ChildProcess::spawn(spawn);
    ASSERT_TRUE(signalled(std::string("The name ") + kBusName + " is owned by"))
        << "gdbus monitor did not find the player on the bus: " << signals();
}

bool BusSessionTest::signalled(const std::string& text)
{
    // Searches the whole recording each time, so an earlier matching signal also counts.
    return eventually([&] { return signals().find(text) != std::string::npos; }, Millis{3000}, Millis{50});
}

}  // namespace e2e
