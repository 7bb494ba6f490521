#include "platform/mm/file_mapping.h"

#include "platform/mm/file_error.h"
#include "platform/mm/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform::mm {

FileMapping::FileMapping(const std::string& path, std::uint64_t reserveBytes) : m_path(path)
{
    if (path.empty()) throw FileError(FileError::Cause::bad_path, path);
    // A folder is refused as the desktop refuses it, as a path to which access is denied.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw FileError(FileError::Cause::access_denied, path);
    // Only a regular file: a FIFO or a device is refused, never waited on.
    m_fd = OwnedFd(openRegularForReading(path));
    struct stat st {};
    if (fstat(m_fd.get(), &st) != 0) throw FileError::fromErrno(errno, path);
    m_mapped = std::max<std::uint64_t>(std::uint64_t(st.st_size), reserveBytes);
    if (m_mapped == 0) return;  // nothing to map: no bytes
    void* p = mmap(nullptr, m_mapped, PROT_READ, MAP_SHARED, m_fd.get(), 0);
    if (p == MAP_FAILED) throw FileError::fromErrno(errno, path);
    m_data = static_cast<std::uint8_t*>(p);
    // Played from start to end: read ahead generously, drop behind.
    madvise(p, m_mapped, MADV_SEQUENTIAL);
}

FileMapping::~FileMapping()
{
    if (m_data) munmap(m_data, m_mapped);
}

std::uint64_t FileMapping::fileBytes() const
{
    struct stat st {};
    if (fstat(m_fd.get(), &st) != 0) return 0;
    return std::min<std::uint64_t>(std::uint64_t(st.st_size), m_mapped);
}

std::uint64_t FileMapping::read(std::uint64_t offset, void* to, std::uint64_t bytes) const
{
    auto* out = static_cast<std::uint8_t*>(to);
    std::uint64_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(m_fd.get(), out + done, bytes - done, off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the file's end, or an error: what was read is what there is
        done += std::uint64_t(got);
    }
    return done;
}

}  // namespace platform::mm
