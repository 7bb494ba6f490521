#pragma once
// The sample block of a wave: one heap block, its sample count and the bytes per sample.
//
// Ownership: the buffer owns its block from Allocate or Attach until the next Allocate, Attach
// or Free, or its destruction. Used by one thread at a time (the wave that holds it decides).
//
// Shared blocks: Share makes two buffers hold one block, copy-on-write. Each reads the shared
// samples; the first change made through one of them (the non-const GetData, Copy) gives that
// buffer a block of its own first, so the other never sees it. So a copy of a wave costs no
// second block until one of the two is changed, and the buffers may live on different threads:
// a shared block is only ever read, and its count is atomic.
//
// A block of 0 samples is still a block (GetData is not null); "no block" is GetData() null.
// Heap blocks are limited to 4 GiB - 1 bytes.
//
// Mapped blocks: Map makes the block a read-only mapping of a file (platform::mm::FileMapping),
// of any length; its pages are read from the file as they are used (Read reads the file itself,
// safe from a file cut short meanwhile). A mapping may reserve more than the file holds yet (a file still being
// written): SetNumSamples then follows the file as it grows. A change through a mapped block (the non-const GetData,
// Copy) first copies it into a heap block of its own, as for a shared one. Refused arguments raise
// std::invalid_argument (or std::length_error for a block over the limit) and leave the buffer as it was; a block that
// cannot be had raises std::bad_alloc.

#include "platform/mm/file_mapping.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CWaveBuffer {
public:
    static constexpr std::uint64_t kMaxBytes = 0xFFFFFFFFu;

    CWaveBuffer() = default;
    virtual ~CWaveBuffer();
    CWaveBuffer(const CWaveBuffer&) = delete;
    CWaveBuffer& operator=(const CWaveBuffer&) = delete;
    CWaveBuffer(CWaveBuffer&& other) noexcept;
    CWaveBuffer& operator=(CWaveBuffer&& other) noexcept;

    // A new block of count × sampleSize bytes, contents undefined, in place of the old one.
    // sampleSize must be above 0.
    void Allocate(std::uint32_t count, int sampleSize);
    // Frees the block held so far and takes `block` (allocated with new std::uint8_t[], at least
    // count × sampleSize bytes) with its count and sample size. sampleSize must be above 0, and a
    // null block must come with a count of 0. When the arguments are refused the caller keeps
    // the block.
    void Attach(std::uint8_t* block, std::uint32_t count, int sampleSize);
    // Without a block, first Allocate(count, sampleSize). Then, with n the smaller of the held
    // count and `count`: when n × sampleSize is not 0, zeroes the whole block and copies
    // n × sampleSize bytes of `source` to its start (never more than the block holds). The
    // block's size never changes. sampleSize must be above 0; `source` must not be null when
    // there is something to copy.
    void Copy(const void* source, std::uint32_t count, int sampleSize);
    // Back to no block: count 0, block freed.
    void Free();
    // Holds `other`'s block (or no block) with its count and sample size, shared with it.
    void Share(const CWaveBuffer& other);
    // The block becomes `mapping`'s bytes from byte `offset` on, as `count` samples of
    // `sampleSize` (at most what it maps). sampleSize must be above 0.
    void Map(std::shared_ptr<const platform::mm::FileMapping> mapping, std::uint64_t count, int sampleSize,
             std::uint64_t offset = 0);
    // For a mapped block: the count, within what the mapping holds. Others: refused (logic_error).
    void SetNumSamples(std::uint64_t count);
    // For a mapped block: the file's bytes from the block's start, as the file holds them now.
    std::uint64_t MappedFileBytes() const;
    bool IsMapped() const { return m_mapping != nullptr; }
    // Copies up to `bytes` bytes of the block from byte `fromByte` into `to` (never past the
    // block's end). A mapped block is read from its file, not through the mapping, so a file cut
    // short by another process gives fewer bytes where a read of the mapping would fault. The
    // bytes copied. Any thread that may read the block.
    std::uint64_t Read(std::uint64_t fromByte, void* to, std::uint64_t bytes) const;
    // Another buffer holds this block too.
    bool IsShared() const { return m_data && m_data.use_count() > (m_mapping ? 2 : 1); }

    // For writing: a shared block is first copied into one of this buffer's own.
    std::uint8_t* GetData();
    const std::uint8_t* GetData() const { return m_data.get(); }
    std::uint64_t GetNumSamples() const { return m_numSamples; }
    int GetSampleSize() const { return m_sampleSize; }
    // The block's size: count × sample size.
    std::uint64_t GetNumBytes() const { return m_numSamples * std::uint64_t(m_sampleSize); }

private:
    // A block of its own, a copy of the held one: before a change to a shared or mapped block.
    void Own();

    int m_sampleSize = 0;
    std::shared_ptr<std::uint8_t[]> m_data;  // for a mapped block: into the mapping, which it keeps
    std::uint64_t m_numSamples = 0;
    std::shared_ptr<const platform::mm::FileMapping> m_mapping;  // the mapped file, or null
    std::uint64_t m_mapOffset = 0;                               // the block's first byte in it
};
