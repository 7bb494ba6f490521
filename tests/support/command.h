#pragma once
// Runs a tool for a test (sox, lame, ffmpeg, ffprobe, ...) by argument vector, never through a
// shell: no quoting, and a path with any character in it stays one argument. A tool that hangs
// is killed at its time-out, so a test fails with its reason instead of waiting for ctest's.

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
    int status = -1;     // exit status; -1 when it could not be started, did not exit normally or timed out
    std::string output;  // its standard output (its standard error goes to the test's)
    bool ok() const { return status == 0; }
};

// Runs argv[0] (looked up on PATH) with the given arguments in the test's environment and waits
// for it, at most `timeout` (runTool of tests/support/child_process.h).
CommandResult runCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(120));

// Its standard output without trailing blanks and newlines; empty when it failed.
std::string commandOutput(const std::vector<std::string>& argv);

}  // namespace testsupport
