/*
 * Launches dbus-daemon through a tool run that returns once the daemon has forked, parses its
 * output into the address handed to clients and the PID the destructor signals.
 */
#include "tests/e2e/session_bus.h"

#include "tests/support/eventually.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

SessionBus::SessionBus(Millis timeout)
{
    const ToolResult started =
        runTool({"dbus-daemon", "--session", "--fork", "--nopidfile", "--print-pid=1", "--print-address=1"},
                Environment::current(), timeout);
    if (!started.status.isSuccess()) throw std::runtime_error("dbus-daemon did not start: " + started.err);
    std::istringstream lines(started.out);
    std::string pid;
    // Both values go to descriptor 1, one per line, address first; swapping these reads would feed
    // the address to stol.
    std::getline(lines, m_address);
    std::getline(lines, pid);
    // stol throws on an empty or non-numeric line; callers get runtime_error instead.
    try {
        m_pid = static_cast<pid_t>(std::stol(pid));
    } catch (const std::exception&) {
        throw std::runtime_error("dbus-daemon printed no PID: " + started.out);
    }
    if (m_address.empty()) throw std::runtime_error("dbus-daemon printed no address");
}

SessionBus::~SessionBus()
{
    // kill() takes 0 as the caller's own process group and -1 as every process it may signal.
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    // Not our child (it forked away from the tool): wait until it is gone, briefly.
    testsupport::eventually([&] { return ::kill(m_pid, 0) != 0; }, std::chrono::seconds(1),
                            std::chrono::milliseconds(10));
}

Environment SessionBus::clientEnvironment(Environment env) const
{
    env.set("DBUS_SESSION_BUS_ADDRESS", m_address);
    return env;
}

}  // namespace e2e
