/*
 * Gets a file's length by seeking a read descriptor to its end, so no content is read; error is
 * written only on failure.
 */
#include "shell/FileLength.h"

#include "platform/mm/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

std::optional<std::int64_t> MeasureFile(const std::string& path, std::string& error)
{
    // Only a regular file is measured: opening a FIFO would wait for a writer for ever.
    platform::mm::FileError::Cause refused = platform::mm::FileError::Cause::generic;
    const int fd = platform::mm::tryOpenRegularForReading(path, &refused);
    if (fd < 0) {
        // A specific cause brings its own text; generic leaves the reason to errno.
        if (refused != platform::mm::FileError::Cause::generic)
            error = platform::mm::FileError(refused, path).what();
        else
            error = "'" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    const off_t length = ::lseek(fd, 0, SEEK_END);
    // Saved before close(), which may overwrite errno.
    const int seekError = errno;
    ::close(fd);
    // An empty file gives 0, which is a valid length.
    if (length < 0) {
        error = "'" + path + "': " + std::strerror(seekError);
        return std::nullopt;
    }
    return static_cast<std::int64_t>(length);
}
