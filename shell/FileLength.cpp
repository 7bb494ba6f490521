#include "shell/FileLength.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

std::optional<std::int32_t> MeasureFile(const std::string& path, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "'" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    long long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = ftello(f);
    const int seekError = errno;
    std::fclose(f);
    if (length < 0) {
        error = "'" + path + "': " + std::strerror(seekError);
        return std::nullopt;
    }
    // The byte count is a 32-bit field; longer files are taken as the largest count it holds.
    if (length > std::numeric_limits<std::int32_t>::max()) length = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(length);
}
