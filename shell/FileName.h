#pragma once
// The last part of a path: what the window and its boxes call a file.

#include <string>

inline std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
