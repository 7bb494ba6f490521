#pragma once
// A file's bytes seen through a read-only mapping, or read from the file itself with read(): the
// pages are read from the file as they are touched, so a file of any length costs the memory of
// the part in use, not of its length.
//
// A mapping may reserve more than the file holds now, for a file that another writer is still
// extending: bytes written there later are seen through the same addresses. Only bytes below
// the file's length may be read through data() (a page wholly past its end raises SIGBUS): a
// reader that must survive another process cutting the file short reads with read() instead.
//
// Threads: the bytes may be read from any thread, through data() or read(). The mapping is
// unmapped when the object goes.

#include "platform/mm/owned_fd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::mm {

class FileMapping {
public:
    // Maps `path` read-only, `reserveBytes` long or as long as the file if that is more.
    // Raises FileError naming the path when the file cannot be opened or mapped.
    explicit FileMapping(const std::string& path, std::uint64_t reserveBytes = 0);
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    const std::uint8_t* data() const { return m_data; }
    // The bytes mapped (the file's length when mapped, or the reserve).
    std::uint64_t mappedBytes() const { return m_mapped; }
    // The file's length now, as the mapping's writer has extended it (at most mappedBytes).
    std::uint64_t fileBytes() const;

    // Copies up to `bytes` bytes from byte `offset` of the file into `to`, read from the file
    // itself, not through the mapping: a file cut short since it was mapped gives fewer bytes,
    // never a fault. The bytes copied: fewer than asked at the file's end as it is now (or on a
    // read error). Any thread.
    std::uint64_t read(std::uint64_t offset, void* to, std::uint64_t bytes) const;

private:
    std::string m_path;
    OwnedFd m_fd;
    std::uint8_t* m_data = nullptr;
    std::uint64_t m_mapped = 0;
};

}  // namespace platform::mm
