#include "platform/mm/program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::mm {
namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string searchPath()
{
    const char* path = std::getenv("PATH");
    return path ? path : "/usr/local/bin:/usr/bin:/bin";
}

// Runs in the started program's process, between fork and exec: only async-signal-safe calls.
// Gives the program an empty signal mask and default handling of the signals a GUI process may
// ignore (handlers are reset by exec itself, ignored signals are not), keeps our descriptors from
// it (except 0..2), and reports a failed exec through `errorFd`.
[[noreturn]] void execInChild(const char* path, char* const* argv, int errorFd)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGCHLD})
        sigaction(sig, &dfl, nullptr);
    syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);  // errorFd is close-on-exec already
    execve(path, argv, environ);
    const int error = errno;
    [[maybe_unused]] ssize_t ignored = write(errorFd, &error, sizeof error);
    _exit(127);
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name)
{
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string::npos)
        return isExecutableFile(name) ? std::optional<std::string>(name) : std::nullopt;
    const std::string folders = searchPath();
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

bool startProgram(const std::vector<std::string>& argv)
{
    if (argv.empty()) return false;
    const std::optional<std::string> path = findProgram(argv[0]);
    if (!path) return false;

    // Everything the child needs is made before fork: it may not allocate.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) return false;

    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        return false;
    }
    if (middle == 0) {
        // The intermediate process: starts the program and ends at once, so the program is
        // handed to init (or a subreaper), which reaps it.
        ::close(errorPipe[0]);
        const pid_t program = ::fork();
        if (program == 0) execInChild(path->c_str(), args.data(), errorPipe[1]);
        if (program < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t ignored = write(errorPipe[1], &error, sizeof error);
        }
        _exit(0);
    }

    ::close(errorPipe[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {}
    // The write end closes when the program executes (close-on-exec) or after it reported why not.
    int childError = 0;
    ssize_t n = 0;
    do {
        n = ::read(errorPipe[0], &childError, sizeof childError);
    } while (n < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    return n == 0;
}

bool startFirstFound(const std::vector<std::vector<std::string>>& candidates)
{
    for (const std::vector<std::string>& argv : candidates)
        if (!argv.empty() && findProgram(argv[0]) && startProgram(argv)) return true;
    return false;
}

const std::vector<std::vector<std::string>>& volumeControlPrograms()
{
    static const std::vector<std::vector<std::string>> programs = {
        {"pavucontrol"},
        {"pavucontrol-qt"},
        {"pwvucontrol"},
        {"gnome-control-center", "sound"},
        {"kcmshell6", "kcm_pulseaudio"},
        {"kcmshell5", "kcm_pulseaudio"},
        {"mate-volume-control"},
    };
    return programs;
}

}  // namespace platform::mm
