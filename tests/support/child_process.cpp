/*
 * Starts programs with posix_spawnp, waits for them and collects what they print.
 * ChildProcess::spawn and runTool both list the child's descriptor changes in a FileActions and
 * pass it to spawnWith, whose PID a ChildProcess then owns. Waiting and killing go through reap,
 * which stores the status once, so a PID already collected is neither signalled nor waited for
 * again. runTool adds two pipes and drains them until both close or the time is up.
 */
#include "tests/support/child_process.h"

#include "tests/support/eventually.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

// How often a wait looks again: short enough that waits cost next to nothing.
constexpr Millis kPollStep{5};

ExitStatus fromWaitStatus(int status)
{
    ExitStatus s;
    if (WIFEXITED(status)) {
        s.exited = true;
        s.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        s.signal = WTERMSIG(status);
    }
    return s;
}

// Cuts at the first '=', so A=b=c has the name A.
std::string nameOf(const std::string& entry)
{
    return entry.substr(0, entry.find('='));
}

// Owns the spawn file actions for one call.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    // A copy would destroy the same spawn actions twice.
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;

    void openForWriting(int fd, const std::string& path)
    {
        const std::string target = path.empty() ? "/dev/null" : path;
        posix_spawn_file_actions_addopen(&m_actions, fd, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    void openNullInput() { posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0); }
    void dup(int from, int to) { posix_spawn_file_actions_adddup2(&m_actions, from, to); }
    void changeDir(const std::string& dir) { posix_spawn_file_actions_addchdir_np(&m_actions, dir.c_str()); }
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

pid_t spawnWith(const std::vector<std::string>& argv, const Environment& env, FileActions& actions)
{
    if (argv.empty()) throw std::runtime_error("spawn: no program given");
    // These pointers lead into the strings of argv and env, which must therefore outlive the spawn
    // call; the lists themselves end with a null pointer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env.entries())
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp: the tools are found on PATH; the program is given by its full path.
    const int rc = posix_spawnp(&pid, argv[0].c_str(), actions.get(), nullptr, args.data(), envp.data());
    // posix_spawnp returns the error number instead of setting errno, so the text comes from rc.
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    return pid;
}

// A descriptor that closes itself.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0) ::close(m_fd);
        // Forgetting the number keeps the destructor from closing it again, when it may already
        // belong to another file.
        m_fd = -1;
    }

private:
    int m_fd;
};

}  // namespace

std::string ExitStatus::describe() const
{
    if (exited) return "exit status " + std::to_string(code);
    return "killed by signal " + std::to_string(signal);
}

Environment Environment::current()
{
    Environment env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        env.m_entries.emplace_back(*e);
    return env;
}

void Environment::set(const std::string& name, const std::string& value)
{
    // Dropping the old entry first keeps one entry per name; the new one goes to the end.
    unset(name);
    m_entries.push_back(name + "=" + value);
}

void Environment::unset(const std::string& name)
{
    std::erase_if(m_entries, [&](const std::string& e) { return nameOf(e) == name; });
}

std::optional<std::string> Environment::get(const std::string& name) const
{
    for (const std::string& e : m_entries) {
        if (nameOf(e) == name) return e.substr(name.size() + 1);
    }
    return std::nullopt;
}

ChildProcess ChildProcess::spawn(const SpawnOptions& options)
{
    FileActions actions;
    actions.openNullInput();
    actions.openForWriting(1, options.stdoutPath);
    actions.openForWriting(2, options.stderrPath);
    if (!options.workingDir.empty())
        actions.changeDir(options.workingDir);  // after the opens: their paths stay as given
    if (options.passAsFd3 >= 0) {
        // dup2 onto itself would keep close-on-exec; move it out of the way first.
        Fd moved(fcntl(options.passAsFd3, F_DUPFD_CLOEXEC, 10));
        if (moved.get() < 0)
            throw std::runtime_error(std::string("spawn: cannot pass a descriptor: ") + std::strerror(errno));
        // The child's dup2 clears close-on-exec on 3, while the copy at 10 or above closes at
        // exec. With passAsFd3 = 5 the child gets the same open file as 3. The copy must stay open
        // here until the spawn has returned.
        actions.dup(moved.get(), 3);
        return ChildProcess(spawnWith(options.argv, options.env, actions));
    }
    return ChildProcess(spawnWith(options.argv, options.env, actions));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : m_pid(other.m_pid), m_status(other.m_status)
{
    // Without a PID the moved-from object's destructor leaves the child alone.
    other.m_pid = -1;
    other.m_status.reset();
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // The child held so far is ended before its PID is overwritten, since nothing could reap
        // it afterwards.
        if (m_pid > 0 && !m_status) kill();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
        other.m_status.reset();
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_status) kill();
}

// Answers true once a status is stored. Without `block` it returns at once: waitpid gives 0 while
// the child runs, which ends in the last return. An object without a child answers false, so
// waitFor on it runs to its time-out.
bool ChildProcess::reap(bool block)
{
    if (m_status) return true;
    if (m_pid <= 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == m_pid) {
        m_status = fromWaitStatus(status);
        return true;
    }
    if (r < 0) {
        // Not our child any more (reaped elsewhere): nothing left to wait for.
        m_status = ExitStatus{};
        return true;
    }
    return false;
}

bool ChildProcess::isRunning()
{
    return m_pid > 0 && !reap(false);
}

std::optional<ExitStatus> ChildProcess::waitFor(Millis timeout)
{
    // eventually looks once more when the time is up, so a zero timeout still makes one check.
    if (!eventually([&] { return reap(false); }, timeout, kPollStep)) return std::nullopt;
    return m_status;
}

ExitStatus ChildProcess::terminate(Millis grace)
{
    if (m_pid <= 0) return {};
    if (!reap(false)) {
        ::kill(m_pid, SIGTERM);
        if (!waitFor(grace)) return kill();
    }
    return *m_status;
}

ExitStatus ChildProcess::kill()
{
    if (m_pid <= 0) return {};
    // Until it is reaped, an ended child keeps its PID, so the signal after this check cannot
    // reach a stranger. SIGKILL cannot be caught or ignored, so the blocking reap may follow.
    if (!reap(false)) {
        ::kill(m_pid, SIGKILL);
        reap(true);
    }
    return *m_status;
}

ToolResult runTool(const std::vector<std::string>& argv, const Environment& env, Millis timeout)
{
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("runTool: no pipe");
    // Each pair is owned at once, so a failure of the second pipe closes the first.
    Fd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("runTool: no pipe");
    Fd errRead(errPipe[0]), errWrite(errPipe[1]);

    FileActions actions;
    actions.openNullInput();
    actions.dup(outWrite.get(), 1);
    actions.dup(errWrite.get(), 2);
    ChildProcess child(spawnWith(argv, env, actions));
    // While the parent holds a write end, read never reports the end of the output, and the loop
    // would run to its time-out.
    outWrite.reset();
    errWrite.reset();

    ToolResult result;
    const auto deadline = Clock::now() + timeout;
    // Both pipes are watched together: a tool blocked on a full error pipe would never finish the
    // output being read.
    pollfd fds[2] = {{outRead.get(), POLLIN, 0}, {errRead.get(), POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // Counts whole milliseconds, so 0.6 ms left becomes 0 and is a time-out.
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        const int n = ::poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        for (int i = 0; i < 2; ++i) {
            // Takes any event, not just POLLIN, because a closed pipe may report only POLLHUP; the
            // read then returns 0.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips negative descriptors; the Fd object still closes the real one.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Output read so far is kept. A tool that ended while a child of its own held the pipes open
    // also lands here, and kill then returns its real status.
    if (result.timedOut) {
        result.status = child.kill();
        return result;
    }
    // Closed pipes do not prove that the tool has ended, so it gets the rest of the same deadline,
    // with at least one look.
    const auto left = std::max(Millis{0}, std::chrono::duration_cast<Millis>(deadline - Clock::now()));
    if (auto status = child.waitFor(left)) {
        result.status = *status;
    } else {
        result.timedOut = true;
        result.status = child.kill();
    }
    return result;
}

}  // namespace testsupport
