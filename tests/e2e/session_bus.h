#pragma once
// A private session bus for one test: dbus-daemon --session, started with --fork so that it
// prints its address and PID, and ended by that PID when the object goes. Clients reach it
// through DBUS_SESSION_BUS_ADDRESS.

#include "tests/support/child_process.h"

#include <string>

#include <sys/types.h>

namespace e2e {

using namespace testsupport;

class SessionBus {
public:
    // Throws std::runtime_error when the daemon does not start within `timeout`.
    explicit SessionBus(Millis timeout = Millis{10000});
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return m_address; }
    // `env` with DBUS_SESSION_BUS_ADDRESS set to this bus.
    Environment clientEnvironment(Environment env) const;

private:
    std::string m_address;
    pid_t m_pid = -1;
};

}  // namespace e2e
