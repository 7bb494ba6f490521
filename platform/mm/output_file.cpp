#include "platform/mm/output_file.h"

#include "platform/mm/file_error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::mm {
namespace {

// ".plyra-" and six letters or digits: 62^6 names, tried until one is free.
constexpr const char* kTempPrefix = ".plyra-";
constexpr int kTempLetters = 6;
constexpr int kTempTries = 100;

// What abandonFromSignal sees of an output: plain values only, read by a handler that may cut in
// anywhere. `state` is free (0), being filled or emptied (1), or watched (2).
struct Slot {
    std::atomic<int> state{0};
    int folderFd = -1;
    int fd = -1;
    bool inPlace = false;
    char temp[16] = {};  // the temporary file's name in folderFd
};
constexpr int kSlots = 8;  // outputs open at once in one process; more are not watched
Slot g_slots[kSlots];

bool refusedAccess(int err)
{
    return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

// The system's reason for a file that may not be written, as the tools of the system say it.
FileError writeFailure(int err, const std::string& path)
{
    if (refusedAccess(err)) return FileError(FileError::Cause::write_refused, path, std::strerror(err));
    return FileError::fromErrno(err, path);
}

std::string tempName()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = kTempPrefix;
    for (int i = 0; i < kTempLetters; ++i)
        name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

// Cuts a file written in place to what has reached it, unless nothing has (then it is as it was).
void cutToWritten(int fd) noexcept
{
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (end > 0 && ::ftruncate(fd, end) != 0) return;  // nothing more to do about it
}

}  // namespace

OutputFile::OutputFile(const std::string& path, OutputNodes nodes, std::size_t bufferBytes) : m_path(path)
{
    if (path.empty()) throw FileError(FileError::Cause::bad_path, path);
    if (bufferBytes != 0) m_buffer = std::make_unique<char[]>(bufferBytes);
    try {
        open(nodes, bufferBytes);
    } catch (...) {
        release();  // what was made so far goes
        throw;
    }
}

void OutputFile::open(OutputNodes nodes, std::size_t bufferBytes)
{
    const std::string& path = m_path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) throw FileError::fromErrno(errno, path);
    if (exists && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) throw FileError(FileError::Cause::folder, path);
        if (nodes == OutputNodes::refuse) throw FileError(FileError::Cause::not_a_file_to_write, path);
        m_fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);  // a node is not cut
        if (m_fd < 0) throw writeFailure(errno, path);
        startStream(bufferBytes);
        return;
    }
    // Through a link, the file it names is replaced, not the link.
    std::filesystem::path target = path;
    if (exists) {
        std::error_code ec;
        std::filesystem::path resolved = std::filesystem::canonical(path, ec);
        if (!ec) target = std::move(resolved);
    }
    m_final = target.filename().string();
    if (m_final.empty()) throw FileError(FileError::Cause::bad_path, path);
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    m_folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) throw FileError::fromErrno(errno, path);
    m_tempPath = folder.string() + "/";
    if (exists) {
        // Opening it for writing is the question whether it may be written; cutting it waits.
        const int writable = ::openat(m_folderFd, m_final.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (writable < 0) throw writeFailure(errno, path);
        openReplacing(writable, st);
    } else {
        openNew();
    }
    startStream(bufferBytes);
}

int OutputFile::makeTemp(mode_t mode)
{
    for (int tries = 0; tries < kTempTries; ++tries) {
        const std::string name = tempName();
        const int fd = ::openat(m_folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0) {
            m_temp = name;
            m_tempPath += name;
            m_fd = fd;
            watch();
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

void OutputFile::openReplacing(int writable, const struct stat& st)
{
    if (makeTemp(0600) < 0) {
        const int err = errno;
        // A folder that may not be written: the file is written where it is.
        if (refusedAccess(err)) {
            useInPlace(writable);
            return;
        }
        ::close(writable);
        throw writeFailure(err, m_path);
    }
    // The replacement is the owner's file as the old one was. When it cannot be made theirs (the
    // file is another user's, who lets us write it), the file is written where it is instead.
    struct stat mine {};
    const bool owned = (::fstat(m_fd, &mine) == 0 && mine.st_uid == st.st_uid && mine.st_gid == st.st_gid) ||
                       ::fchown(m_fd, st.st_uid, st.st_gid) == 0;
    if (!owned) {
        dropTemp();
        useInPlace(writable);
        return;
    }
    ::close(writable);
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(m_fd, st.st_mode & 07777) != 0) throw FileError::fromErrno(errno, m_path);
}

void OutputFile::openNew()
{
    const long longest = ::fpathconf(m_folderFd, _PC_NAME_MAX);
    if (longest > 0 && m_final.size() > static_cast<std::size_t>(longest))
        throw FileError::fromErrno(ENAMETOOLONG, m_path);
    // The permission bits of any new file: 0666 less the process's mask (and a folder's default).
    if (makeTemp(0666) < 0) throw writeFailure(errno, m_path);
}

void OutputFile::useInPlace(int fd)
{
    m_inPlace = true;
    m_fd = fd;
    watch();
}

void OutputFile::dropTemp()
{
    ::unlinkat(m_folderFd, m_temp.c_str(), 0);
    unwatch();
    ::close(m_fd);
    m_fd = -1;
    m_tempPath.resize(m_tempPath.size() - m_temp.size());
    m_temp.clear();
}

void OutputFile::startStream(std::size_t bufferBytes)
{
    m_stream = ::fdopen(m_fd, "wb");  // opens nothing again, so cuts nothing
    if (!m_stream) throw FileError::fromErrno(errno, m_path);
    // Should the buffer be refused, the C library's own stays.
    if (m_buffer) std::setvbuf(m_stream, m_buffer.get(), _IOFBF, bufferBytes);
}

OutputFile::~OutputFile()
{
    release();
}

void OutputFile::release() noexcept
{
    if (m_inPlace && m_fd >= 0) {
        if (m_stream) std::fflush(m_stream);
        cutToWritten(m_fd);
    }
    unwatch();  // before the descriptor closes: a handler must not cut a file of its number
    if (m_stream)
        std::fclose(m_stream);
    else if (m_fd >= 0)
        ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
    if (!m_temp.empty()) ::unlinkat(m_folderFd, m_temp.c_str(), 0);
    m_temp.clear();
    if (m_folderFd >= 0) ::close(m_folderFd);
    m_folderFd = -1;
}

void OutputFile::commit()
{
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    if (m_inPlace) {
        int err = std::fflush(stream) == 0 ? 0 : errno;
        if (err == 0 && ::ftruncate(m_fd, ::lseek(m_fd, 0, SEEK_CUR)) != 0) err = errno;
        unwatch();
        const bool closed = std::fclose(stream) == 0;
        m_fd = -1;
        if (err == 0 && !closed) err = errno;
        if (err != 0) throw FileError::fromErrno(err, m_path);
        return;
    }
    const bool closed = std::fclose(stream) == 0;
    m_fd = -1;
    if (!closed) throw FileError::fromErrno(errno, m_path);
    if (m_temp.empty()) return;  // a node written into
    if (::renameat(m_folderFd, m_temp.c_str(), m_folderFd, m_final.c_str()) != 0)
        throw FileError::fromErrno(errno, m_path);
    m_temp.clear();
    unwatch();
}

void OutputFile::watch()
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
        Slot& slot = g_slots[i];
        slot.folderFd = m_folderFd;
        slot.fd = m_fd;
        slot.inPlace = m_inPlace;
        std::memset(slot.temp, 0, sizeof slot.temp);
        std::memcpy(slot.temp, m_temp.c_str(), std::min(m_temp.size(), sizeof slot.temp - 1));
        slot.state.store(2, std::memory_order_release);
        m_slot = i;
        return;
    }
}

void OutputFile::unwatch()
{
    if (m_slot < 0) return;
    g_slots[m_slot].state.store(0, std::memory_order_release);
    m_slot = -1;
}

void OutputFile::abandonFromSignal() noexcept
{
    for (Slot& slot : g_slots) {
        if (slot.state.load(std::memory_order_acquire) != 2) continue;
        if (slot.inPlace)
            cutToWritten(slot.fd);
        else
            ::unlinkat(slot.folderFd, slot.temp, 0);
    }
}

}  // namespace platform::mm
