/*
 * Keeps one C stream and turns its failures into FileError exceptions that carry the path. A null
 * m_file means closed: Close sets it so, and the operations that need the stream check it first
 * through RequireOpen. errno is cleared before the C calls so that Fail translates only a cause
 * they set, and falls back to a generic one when it is still zero.
 */
#include "wave/BinaryFile.h"

#include "platform/mm/file_error.h"
#include "platform/mm/regular_file.h"

#include <cerrno>
#include <filesystem>
#include <limits>
#include <system_error>

using platform::mm::FileError;

CBinaryFile::CBinaryFile(const std::string& path, Mode mode) : m_path(path), m_mode(mode)
{
    if (path.empty()) throw FileError(FileError::Cause::bad_path, path);
    // A folder opens for reading with the C library but cannot be read: refuse it as the
    // desktop does, as a path to which access is denied.
    std::error_code ec;
    // With ec passed, a missing path simply yields false here and is left for the open below to
    // report.
    if (std::filesystem::is_directory(path, ec)) throw FileError(FileError::Cause::access_denied, path);
    if (mode == Mode::read) {
        // A FIFO or a device is refused without waiting on it.
        m_file = platform::mm::fopenRegularForReading(path);
        return;
    }
    errno = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) Fail(errno);
}

CBinaryFile::~CBinaryFile()
{
    if (m_file) std::fclose(m_file);
}

std::uint64_t CBinaryFile::GetLength()
{
    RequireOpen();
    errno = 0;
    const long here = std::ftell(m_file);
    // The length is found by seeking to the end, so the old position is kept and put back.
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) Fail(errno);
    const long end = std::ftell(m_file);
    if (end < 0 || std::fseek(m_file, here, SEEK_SET) != 0) Fail(errno);
    return static_cast<std::uint64_t>(end);
}

void CBinaryFile::Seek(std::uint64_t offset)
{
    RequireOpen();
    errno = 0;
    // A larger offset would not fit the signed off_t. That test sets no errno, hence the EOVERFLOW
    // given below.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) != 0)
        Fail(errno == 0 ? EOVERFLOW : errno);
}

void CBinaryFile::Read(void* data, std::size_t bytes)
{
    RequireOpen();
    if (bytes == 0) return;
    errno = 0;
    if (std::fread(data, 1, bytes, m_file) == bytes) return;
    // A short count means either an error or the end of the file, and ferror tells them apart.
    if (std::ferror(m_file)) Fail(errno);
    throw FileError(FileError::Cause::end_of_file, m_path);
}

void CBinaryFile::Write(const void* data, std::size_t bytes)
{
    RequireOpen();
    if (bytes == 0) return;
    errno = 0;
    if (std::fwrite(data, 1, bytes, m_file) != bytes) Fail(errno);
}

void CBinaryFile::Close()
{
    if (!m_file) return;
    std::FILE* file = m_file;
    // Cleared before fclose, which gives up the stream even when it fails; otherwise the
    // destructor would close it a second time after Fail throws.
    m_file = nullptr;
    errno = 0;
    if (std::fclose(file) != 0) Fail(errno);
}

void CBinaryFile::RequireOpen() const
{
    if (!m_file) throw FileError(FileError::Cause::generic, m_path, "the file is closed");
}

void CBinaryFile::Fail(int errnum) const
{
    throw errnum != 0 ? FileError::fromErrno(errnum, m_path) : FileError(FileError::Cause::generic, m_path);
}
