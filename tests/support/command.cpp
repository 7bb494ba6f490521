/*
 * Runs one tool to its end and collects what it prints. runCommand wires the child's standard
 * output to a pipe, reads that until end of file and only then waits for the exit status;
 * commandOutput builds on it and trims the result. There is no time limit, so a tool that hangs
 * holds up the caller.
 */
#include "tests/support/command.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

CommandResult runCommand(const std::vector<std::string>& argv)
{
    CommandResult result;
    if (argv.empty()) return result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: the write end is copied to standard output first, then both original pipe
    // descriptors are closed in the child.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end is open, the read loop below cannot see end of file.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n > 0)
            result.output.append(chunk, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A tool ended by a signal has no exit code and gets -1, so ok() is false.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string commandOutput(const std::vector<std::string>& argv)
{
    CommandResult r = runCommand(argv);
    // Partial output of a failed tool is dropped. Otherwise "44100 \r\n" becomes "44100"; blanks
    // at the front stay.
    if (!r.ok()) return {};
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == ' ' || r.output.back() == '\r'))
        r.output.pop_back();
    return r.output;
}

}  // namespace testsupport
