#pragma once
// Programs the end-to-end tests start: spawned from an argument vector with an environment of
// their own, waited for with a time-out, and ended by their PID. A ChildProcess ends and reaps
// its child when it is destroyed, so a failing test leaves nothing of its own running.
//
// Threads: one object is used by one thread at a time.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

struct ExitStatus {
    bool exited = false;  // true: ended through exit() with `code`; false: killed by `signal`
    int code = 0;
    int signal = 0;

    bool isSuccess() const { return exited && code == 0; }
    std::string describe() const;
};

// An environment as NAME=value entries.
class Environment {
public:
    static Environment current();
    void set(const std::string& name, const std::string& value);
    void unset(const std::string& name);
    std::optional<std::string> get(const std::string& name) const;
    const std::vector<std::string>& entries() const { return m_entries; }

private:
    std::vector<std::string> m_entries;
};

struct SpawnOptions {
    std::vector<std::string> argv;  // argv[0] is the program's path
    Environment env = Environment::current();
    std::string stdoutPath;  // empty: /dev/null
    std::string stderrPath;  // empty: /dev/null
    // A descriptor of ours that the child gets as descriptor 3 (-1: none), e.g. Xvfb's -displayfd.
    int passAsFd3 = -1;
    std::string workingDir;  // empty: the test's own
};

struct ToolResult;

class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    static ChildProcess spawn(const SpawnOptions& options);

    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    // False once it has ended (it is reaped then; its status is kept).
    bool isRunning();
    // Its status once it has ended within `timeout`, nothing while it still runs.
    std::optional<ExitStatus> waitFor(Millis timeout);
    // SIGTERM, up to `grace` to end, then SIGKILL. Returns how it ended.
    ExitStatus terminate(Millis grace);
    // SIGKILL and reap.
    ExitStatus kill();

private:
    explicit ChildProcess(pid_t pid) : m_pid(pid) {}
    friend ToolResult runTool(const std::vector<std::string>& argv, const Environment& env, Millis timeout);
    bool reap(bool block);

    pid_t m_pid = -1;                    // -1: none
    std::optional<ExitStatus> m_status;  // set once reaped
};

struct ToolResult {
    ExitStatus status;
    std::string out;        // what it wrote to standard output
    std::string err;        // and to standard error
    bool timedOut = false;  // it was killed at the time-out
};

// Runs a short-lived tool (xdotool, xsetroot, import, ...) to its end, at most `timeout`.
ToolResult runTool(const std::vector<std::string>& argv, const Environment& env, Millis timeout);

}  // namespace testsupport
