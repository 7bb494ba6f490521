// Byte I/O of multimedia files: open, buffered write, read, seek, flush, close.

#include "platform/mm/riff.h"

#include "platform/base/byte_order.h"
#include "platform/mm/riff_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::mm {

namespace {

// Size of the I/O buffer of MMIO_ALLOCBUF: one flush per four 2000-byte recording buffers.
constexpr std::size_t kIoBufferBytes = 8192;

// Serves both the open and the emptying of a file in mmioOpen. Values not listed become
// MMIOERR_CANNOTOPEN, for example EISDIR when a folder is opened for writing.
MMRESULT openError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return MMIOERR_FILENOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS: return MMIOERR_ACCESSDENIED;
    case ENOMEM: return MMIOERR_OUTOFMEMORY;
    default: return MMIOERR_CANNOTOPEN;
    }
}

// Writes all of [data, data + size) at `offset`; false on any failure or short write.
bool writeAllAt(int fd, const char* data, std::size_t size, std::int64_t offset)
{
    // pwrite may take only part: if it takes 5000 of 8192 bytes, the next pass writes the other
    // 3192 at offset + 5000. A result of 0 counts as failure, as the loop might otherwise never
    // end.
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

std::int64_t diskLength(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}

// mmioKeepChunkSizes: the open chunks' headers say how much of each is in the file now. The
// sizes are written after the bytes they describe, so a size never claims bytes not yet there.
bool writeOpenChunkSizes(MmioFile& f)
{
    const std::int64_t end = diskLength(f.fd);
    if (end < 0) return false;
    for (const std::int64_t dataStart : f.openChunks) {
        // The 32-bit size field lies directly before the data. With 1044 bytes in the file, a
        // chunk whose data starts at 44 gets the size 1000, written at offset 40. The clamp gives
        // 0 when the file ends before the data starts.
        const std::int64_t size = std::clamp<std::int64_t>(end - dataStart, 0, detail::kMaxRiffFileBytes);
        if (!detail::writeLe32At(f, dataStart - 4, static_cast<std::uint32_t>(size))) return false;
    }
    return true;
}

// Puts the pending bytes into the file. On failure the pending bytes are dropped, any part of
// them that extended the file is cut off again, and the position goes back to where they began.
bool flushPending(MmioFile& f)
{
    if (f.pending.empty()) return true;
    const std::int64_t lengthBefore = diskLength(f.fd);
    bool ok = writeAllAt(f.fd, f.pending.data(), f.pending.size(), f.pendingStart);
    if (!ok) {
        if (lengthBefore >= 0 && diskLength(f.fd) > lengthBefore) {
            // Bytes that were there before the flush must survive the cut. With a length of 10000,
            // a run starting at 9000 and a failure after 3000 bytes, the file has grown to 12000
            // and is cut back to 10000, not to 9000.
            const std::int64_t keep = std::max(lengthBefore, f.pendingStart);
            [[maybe_unused]] const int rc = ::ftruncate(f.fd, keep);
        }
        f.position = f.pendingStart;
    }
    // Cleared on failure too, so nothing is retried: a later flush or close finds an empty buffer
    // and reports success. The false returned here is the only sign of the loss.
    f.pending.clear();
    if (ok && f.keepChunkSizes) ok = writeOpenChunkSizes(f);
    return ok;
}

}  // namespace

namespace detail {

std::int64_t fileLength(MmioFile& f)
{
    if (f.fd < 0) return f.memorySize;
    const std::int64_t disk = diskLength(f.fd);
    if (disk < 0) return -1;
    // Pending bytes count as part of the file, so a seek to the end lands behind data that is not
    // on disk yet.
    return std::max<std::int64_t>(disk, f.pendingStart + static_cast<std::int64_t>(f.pending.size()));
}

bool writeLe32At(MmioFile& f, std::int64_t offset, std::uint32_t value)
{
    unsigned char bytes[4];
    base::putLe32(bytes, value);
    return writeAllAt(f.fd, reinterpret_cast<const char*>(bytes), sizeof bytes, offset);
}

}  // namespace detail

HMMIO mmioOpen(const std::string& path, std::uint32_t flags, MMRESULT* error)
{
    auto fail = [error](MMRESULT code) -> HMMIO {
        if (error != nullptr) *error = code;
        return nullptr;
    };
    const std::uint32_t access = flags & 0x3;
    if (access == 0x3) return fail(MMSYSERR_INVALFLAG);
    const bool create = (flags & MMIO_CREATE) != 0;
    const bool writable = access != MMIO_READ || create;

    int oflags = O_CLOEXEC;
    if (access == MMIO_READWRITE || (create && access == MMIO_READ))
        oflags |= O_RDWR;
    else if (access == MMIO_WRITE)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (create) oflags |= O_CREAT;  // emptied below, once the lock is held

    // Without waiting: a FIFO would block the open until another program opens its other end.
    const int fd = ::open(path.c_str(), oflags | O_NONBLOCK, 0644);
    if (fd < 0) return fail(openError(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a folder, a FIFO, a device
        ::close(fd);
        return fail(MMIOERR_CANNOTOPEN);
    }
    const int fdFlags = ::fcntl(fd, F_GETFL);
    if (fdFlags >= 0) ::fcntl(fd, F_SETFL, fdFlags & ~O_NONBLOCK);
    // Sharing: an exclusive handle keeps every other handle out, and waits for none.
    const int lockKind = (flags & MMIO_EXCLUSIVE) != 0 ? LOCK_EX : LOCK_SH;
    if (::flock(fd, lockKind | LOCK_NB) != 0) {
        ::close(fd);
        return fail(MMIOERR_SHARINGVIOLATION);
    }
    if (create && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(openError(err));
    }

    auto* f = new (std::nothrow) MmioFile;
    if (f == nullptr) {
        ::close(fd);
        return fail(MMIOERR_OUTOFMEMORY);
    }
    f->fd = fd;
    f->writable = writable;
    if ((flags & MMIO_ALLOCBUF) != 0 && writable) {
        f->bufferCapacity = kIoBufferBytes;
        f->pending.reserve(kIoBufferBytes);
    }
    if (error != nullptr) *error = MMSYSERR_NOERROR;
    return f;
}

HMMIO mmioOpenMemory(const void* data, std::size_t size)
{
    if (data == nullptr && size > 0) return nullptr;
    auto* f = new (std::nothrow) MmioFile;
    if (f == nullptr) return nullptr;
    // The handle gets no descriptor; the other functions tell a memory handle by fd < 0.
    f->memory = static_cast<const unsigned char*>(data);
    f->memorySize = static_cast<std::int64_t>(size);
    return f;
}

MMRESULT mmioClose(HMMIO h)
{
    if (h == nullptr) return MMIOERR_INVALIDHANDLE;
    MMRESULT result = MMSYSERR_NOERROR;
    if (h->fd >= 0) {
        // A failed flush does not stop the close, and its code wins over that of a failing close.
        if (!flushPending(*h)) result = MMIOERR_CANNOTWRITE;
        if (::close(h->fd) != 0 && result == MMSYSERR_NOERROR) result = MMIOERR_CANNOTCLOSE;
    }
    delete h;
    return result;
}

MMRESULT mmioFlush(HMMIO h)
{
    if (h == nullptr) return MMIOERR_INVALIDHANDLE;
    if (h->fd < 0) return MMSYSERR_NOERROR;
    return flushPending(*h) ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

MMRESULT mmioSyncToDisk(HMMIO h)
{
    if (h == nullptr) return MMIOERR_INVALIDHANDLE;
    if (h->fd < 0) return MMSYSERR_NOERROR;
    if (!flushPending(*h)) return MMIOERR_CANNOTWRITE;
    return ::fdatasync(h->fd) == 0 ? MMSYSERR_NOERROR : MMIOERR_CANNOTWRITE;
}

MMRESULT mmioKeepChunkSizes(HMMIO h)
{
    if (h == nullptr) return MMIOERR_INVALIDHANDLE;
    if (!h->writable || h->fd < 0) return MMIOERR_CANNOTWRITE;
    h->keepChunkSizes = true;
    return MMSYSERR_NOERROR;
}

std::int32_t mmioRead(HMMIO h, void* data, std::int32_t size)
{
    if (h == nullptr || size < 0 || (data == nullptr && size > 0)) return -1;
    if (size == 0) return 0;
    if (h->fd < 0) {
        if (h->position >= h->memorySize) return 0;
        const std::int64_t n = std::min<std::int64_t>(size, h->memorySize - h->position);
        std::memcpy(data, h->memory + h->position, static_cast<std::size_t>(n));
        h->position += n;
        return static_cast<std::int32_t>(n);
    }
    // pread sees only what is in the file, so pending bytes must be written first or a read over
    // them would return old data.
    if (!flushPending(*h)) return -1;
    auto* out = static_cast<char*>(data);
    std::int32_t total = 0;
    while (total < size) {
        const ssize_t n = ::pread(h->fd, out + total, static_cast<std::size_t>(size - total), h->position);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        total += static_cast<std::int32_t>(n);
        h->position += n;
    }
    return total;
}

std::int32_t mmioWrite(HMMIO h, const void* data, std::int32_t size)
{
    if (h == nullptr || !h->writable || h->fd < 0 || size < 0 || (data == nullptr && size > 0)) return -1;
    if (size == 0) return 0;
    // Checked before any byte is buffered, so a refused write leaves buffer and position as they
    // were.
    if (h->position + size > detail::kMaxRiffFileBytes) return -1;
    // The buffer holds one contiguous run that ends at the position.
    if (!h->pending.empty() && h->pendingStart + static_cast<std::int64_t>(h->pending.size()) != h->position) {
        // mmioSeek moves the position without touching the buffer, so the gap shows here and the
        // old run goes out to its own place first.
        if (!flushPending(*h)) return -1;
    }
    if (h->pending.empty()) h->pendingStart = h->position;

    const char* in = static_cast<const char*>(data);
    std::size_t left = static_cast<std::size_t>(size);
    while (left > 0) {
        const std::size_t room = h->bufferCapacity > h->pending.size() ? h->bufferCapacity - h->pending.size() : 0;
        // With an empty 8192-byte buffer, a write of 10000 takes 8192, flushes, then keeps 1808
        // pending. A capacity of 0 means unbuffered: everything is taken at once and the test
        // below always flushes it.
        const std::size_t take = h->bufferCapacity == 0 ? left : std::min(left, room);
        h->pending.insert(h->pending.end(), in, in + take);
        in += take;
        left -= take;
        h->position += static_cast<std::int64_t>(take);
        if (h->pending.size() >= h->bufferCapacity) {
            if (!flushPending(*h)) return -1;
            h->pendingStart = h->position;
        }
    }
    return size;
}

std::int64_t mmioSeek(HMMIO h, std::int64_t offset, int origin)
{
    if (h == nullptr) return -1;
    std::int64_t base = 0;
    switch (origin) {
    case MMIO_SEEK_SET: base = 0; break;
    case MMIO_SEEK_CUR: base = h->position; break;
    case MMIO_SEEK_END:
        base = detail::fileLength(*h);
        if (base < 0) return -1;
        break;
    default: return -1;
    }
    // The first test avoids signed overflow in the sum; a negative offset cannot overflow because
    // base is never negative. From an end at 100, an offset of -8 gives 92 and one of -101 fails,
    // leaving the position unchanged.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    h->position = base + offset;
    return h->position;
}

}  // namespace platform::mm
