#pragma once
// The program's command line: `plyra [FILE]`, --help and --version. Internal to platform/desktop.

#include <QStringList>

#include <optional>
#include <string>

namespace platform::desktop::detail {

struct CommandLine {
    bool ok = true;
    std::string error;  // when not ok, what was wrong, for the terminal
    bool help = false;
    bool version = false;
    // Not ok only because of options the toolkit takes out of the command line itself
    // (-platform, -display, ...): those are judged again once it has.
    bool toolkitOptionsOnly = false;
    // Absolute, as the user named it (not resolved further); a file: URL names its local file. A
    // stream's URL (http://...) stays as it is, unless a file of that name is there.
    std::optional<std::string> file;
};

// `arguments` as QCoreApplication gives them, the program's name first.
CommandLine parseCommandLine(const QStringList& arguments);

// The help text for --help; needs a QCoreApplication.
std::string helpText();
std::string versionText();

}  // namespace platform::desktop::detail
