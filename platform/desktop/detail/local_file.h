#pragma once
// Deciding which names from outside the window may be opened. Names that come over the session
// bus come from other programs: only an existing regular local file passes (no device, pipe or
// folder, which could block or make no sense to play). Internal to platform/desktop.

#include <QString>

#include <optional>
#include <string>

namespace platform::desktop::detail {

// The absolute path of a file: URI (no host, or localhost) that names an existing regular
// file; nothing for any other URI.
std::optional<std::string> localFileOfUri(const QString& uri);

// Whether `path` is absolute and names an existing regular file (links followed).
bool isOpenableFile(const std::string& path);

// The absolute local path a file: URI names (no host, or localhost), whatever is there, when it
// is one the window can be asked to open and refuse with its own box: no NUL byte in it.
std::optional<std::string> localPathOfUri(const QString& uri);

// Why `path` cannot be opened, as the window's Open says it; empty when it can be.
std::string refusalOf(const std::string& path);

}  // namespace platform::desktop::detail
