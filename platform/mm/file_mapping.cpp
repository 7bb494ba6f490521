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
namespace {

std::uint64_t pageBytes()
{
    static const std::uint64_t page = std::uint64_t(sysconf(_SC_PAGESIZE));
    return page;
}

}  // namespace

FileMapping::FileMapping(const std::string& path, std::uint64_t reserveBytes) : m_path(path)
{
    if (path.empty()) throw FileError(FileError::Cause::bad_path, path);
    // A folder is refused as the desktop refuses it, as a path to which access is denied.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw FileError(FileError::Cause::access_denied, path);
    // Only a regular file: a FIFO or a device is refused, never waited on.
    m_fd = openRegularForReading(path);
    struct stat st {};
    if (fstat(m_fd, &st) != 0) {
        const int e = errno;
        ::close(m_fd);
        throw FileError::fromErrno(e, path);
    }
    m_mapped = std::max<std::uint64_t>(std::uint64_t(st.st_size), reserveBytes);
    if (m_mapped == 0) return;  // nothing to map: no bytes
    void* p = mmap(nullptr, m_mapped, PROT_READ, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED) {
        const int e = errno;
        ::close(m_fd);
        throw FileError::fromErrno(e, path);
    }
    m_data = static_cast<std::uint8_t*>(p);
    // Played from start to end: read ahead generously, drop behind.
    madvise(p, m_mapped, MADV_SEQUENTIAL);
}

FileMapping::~FileMapping()
{
    if (m_data) munmap(m_data, m_mapped);
    if (m_fd >= 0) ::close(m_fd);
}

std::uint64_t FileMapping::fileBytes() const
{
    struct stat st {};
    if (fstat(m_fd, &st) != 0) return 0;
    return std::min<std::uint64_t>(std::uint64_t(st.st_size), m_mapped);
}

void FileMapping::release(std::uint64_t from, std::uint64_t to) const
{
    if (!m_data) return;
    const std::uint64_t page = pageBytes();
    const std::uint64_t first = (from + page - 1) / page * page;
    const std::uint64_t last = std::min(to, m_mapped) / page * page;
    if (last <= first) return;
    madvise(m_data + first, last - first, MADV_DONTNEED);
}

}  // namespace platform::mm
