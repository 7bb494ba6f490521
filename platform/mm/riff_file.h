#pragma once
// Inside of an open multimedia file: shared by the byte I/O (riff.cpp) and the chunk navigation
// (riff_chunks.cpp). Not part of the public interface.

#include "platform/mm/riff.h"

#include <cstdint>
#include <vector>

namespace platform::mm {

struct MmioFile {
    int fd = -1;                            // the file; -1 for a memory view
    const unsigned char* memory = nullptr;  // memory view (read-only)
    std::int64_t memorySize = 0;
    bool writable = false;
    std::size_t bufferCapacity = 0;        // 0: unbuffered writes
    std::vector<char> pending;             // bytes written, not yet in the file
    std::int64_t pendingStart = 0;         // file offset of pending[0]
    std::int64_t position = 0;             // where the next read or write happens
    bool keepChunkSizes = false;           // mmioKeepChunkSizes
    std::vector<std::int64_t> openChunks;  // data offsets of the chunks created and not yet left
};

namespace detail {

// Largest file a RIFF size field can describe.
inline constexpr std::int64_t kMaxRiffFileBytes = 0xFFFFFFFFll;

// Length of the file including what is still buffered; -1 when it cannot be known.
std::int64_t fileLength(MmioFile& f);
// Writes `value` little-endian at `offset` of the file, past the buffer; false on failure.
bool writeLe32At(MmioFile& f, std::int64_t offset, std::uint32_t value);

}  // namespace detail
}  // namespace platform::mm
