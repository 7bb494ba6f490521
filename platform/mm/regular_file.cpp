/*
 * Opens files for reading only if they are regular ones. One non-throwing routine does the checks
 * and reports through its result, errno and a cause; the throwing variants build on it, the last
 * wrapping the descriptor in a C stream.
 */
#include "platform/mm/regular_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::mm {

namespace {

FileError::Cause refusal(const struct stat& st)
{
    return S_ISDIR(st.st_mode) ? FileError::Cause::folder : FileError::Cause::not_a_file;
}

}  // namespace

int tryOpenRegularForReading(const std::string& path, FileError::Cause* refused)
{
    *refused = FileError::Cause::generic;
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    struct stat st {};
    // stat follows links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        *refused = refusal(st);
        errno = 0;
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so the failure of fstat is saved across it.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {  // the name was swapped between the two looks
        ::close(fd);
        *refused = refusal(st);
        errno = 0;
        return -1;
    }
    // Regular files never block; the flag goes so that reads behave as they always do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int openRegularForReading(const std::string& path)
{
    if (path.empty()) throw FileError(FileError::Cause::bad_path, path);
    FileError::Cause refused = FileError::Cause::generic;
    const int fd = tryOpenRegularForReading(path, &refused);
    if (fd >= 0) return fd;
    // Tested before errno, which a refusal by type leaves at 0; generic means that a system call
    // failed and errno says why.
    if (refused != FileError::Cause::generic) throw FileError(refused, path);
    throw FileError::fromErrno(errno, path);
}

std::FILE* fopenRegularForReading(const std::string& path)
{
    const int fd = openRegularForReading(path);
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        const int err = errno;
        ::close(fd);
        throw FileError::fromErrno(err, path);
    }
    return f;
}

}  // namespace platform::mm
