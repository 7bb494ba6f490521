/*
 * Reduces runTool to an exit status and the standard output, reporting a tool that cannot start on
 * standard error instead of throwing.
 */
#include "tests/support/command.h"

#include "tests/support/child_process.h"

#include <iostream>
#include <stdexcept>

namespace testsupport {

CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds timeout)
{
    CommandResult result;
    if (argv.empty()) return result;
    ToolResult tool;
    try {
        tool = runTool(argv, Environment::current(), timeout);
    } catch (const std::runtime_error& e) {
        std::cerr << e.what() << "\n";
        return result;
    }
    std::cerr << tool.err;
    if (tool.timedOut) std::cerr << argv[0] << " did not end within " << timeout.count() << " ms: killed\n";
    result.output = std::move(tool.out);
    // A timed-out tool keeps -1 even if its own exit status was 0.
    if (!tool.timedOut && tool.status.exited) result.status = tool.status.code;
    return result;
}

std::string commandOutput(const std::vector<std::string>& argv)
{
    CommandResult r = runCommand(argv);
    // Empty also stands for a tool that printed nothing; runCommand tells the two apart.
    if (!r.ok()) return {};
    while (!r.output.empty() && (r.output.back() == '\n' || r.output.back() == ' ' || r.output.back() == '\r'))
        r.output.pop_back();
    return r.output;
}

}  // namespace testsupport
