#pragma once
// Runs a tool for a test (sox, lame, ffmpeg, ffprobe, ...) by argument vector, never through a
// shell: no quoting, and a path with any character in it stays one argument.

#include <string>
#include <vector>

namespace testsupport {

struct CommandResult {
    int status = -1;     // exit status; -1 when it could not be started or did not exit normally
    std::string output;  // its standard output (standard error goes to the test's)
    bool ok() const { return status == 0; }
};

// Runs argv[0] (looked up on PATH) with the given arguments and waits for it.
CommandResult runCommand(const std::vector<std::string>& argv);

// Its standard output without trailing blanks and newlines; empty when it failed.
std::string commandOutput(const std::vector<std::string>& argv);

}  // namespace testsupport
