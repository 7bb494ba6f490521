#include "platform/mm/file_aside.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::mm {
namespace {

// Enough names for every take of one second; after that the folder is not one a user keeps.
constexpr int kMaxNumber = 10000;

std::string stampOf(std::time_t modified)
{
    std::tm local{};
    if (localtime_r(&modified, &local) == nullptr) return "00000000-000000";
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace

MovedAside moveAside(const std::string& stem, const std::string& extension)
{
    MovedAside result;
    const std::string from = stem + extension;
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return result;

    const std::string base = stem + "-" + stampOf(st.st_mtime);
    for (int number = 1; number <= kMaxNumber; ++number) {
        const std::string to = base + (number == 1 ? std::string() : "-" + std::to_string(number)) + extension;
        // RENAME_NOREPLACE: a name taken between a look and the move is not overwritten.
        int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        // A file system without that flag: a second name, which is refused when taken, then
        // the old name goes.
        if (moved != 0 && errno == EINVAL && (moved = ::link(from.c_str(), to.c_str())) == 0) ::unlink(from.c_str());
        if (moved == 0) {
            result.to = to;
            return result;
        }
        if (errno == EEXIST) continue;
        result.ok = false;
        result.error = "'" + from + "' to '" + to + "': " + std::strerror(errno);
        return result;
    }
    result.ok = false;
    result.error = "'" + from + "' to '" + base + "-…" + extension + "': " + std::strerror(EEXIST);
    return result;
}

}  // namespace platform::mm
