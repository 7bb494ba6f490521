/*
 * Keeps a wave's samples in a reference-counted block that is either heap memory or a window into
 * a file mapping. Allocate, Attach, Share and Map replace the block; the const readers use it as
 * it stands, while the non-const GetData and Copy first make sure that no other buffer and no file
 * lies behind the bytes they expose or change. m_mapping tells the two kinds apart, and
 * m_mapOffset has a meaning only while it is set. Arguments are checked before any member changes,
 * so a refusal leaves the buffer as it was.
 */
#include "wave/WaveBuffer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

void RequireSampleSize(const char* operation, int sampleSize)
{
    if (sampleSize <= 0)
        throw std::invalid_argument(std::string("CWaveBuffer::") + operation + ": the sample size must be above 0");
}

std::size_t BlockBytes(const char* operation, std::uint64_t count, int sampleSize)
{
    // A 32-bit count times a positive int fits in 64 bits, so the product is exact for any count
    // that passes the first test below; a larger count is refused by that test, whatever the
    // product wrapped to.
    const std::uint64_t bytes = count * static_cast<std::uint64_t>(sampleSize);
    if (count > CWaveBuffer::kMaxBytes || bytes > CWaveBuffer::kMaxBytes)
        throw std::length_error(std::string("CWaveBuffer::") + operation + ": a block of " + std::to_string(bytes) +
                                " bytes is larger than 4 GiB");
    return static_cast<std::size_t>(bytes);
}

}  // namespace

CWaveBuffer::~CWaveBuffer()
{
    Free();
}

// The source ends with no block and a count of 0, so it can be destroyed or filled again. The
// reference count does not rise, so a move does not make a block look shared.
CWaveBuffer::CWaveBuffer(CWaveBuffer&& other) noexcept
    : m_sampleSize(std::exchange(other.m_sampleSize, 0)), m_data(std::move(other.m_data)),
      m_numSamples(std::exchange(other.m_numSamples, 0)), m_mapping(std::move(other.m_mapping)),
      m_mapOffset(std::exchange(other.m_mapOffset, 0))
{
}

CWaveBuffer& CWaveBuffer::operator=(CWaveBuffer&& other) noexcept
{
    if (this != &other) {
        m_sampleSize = std::exchange(other.m_sampleSize, 0);
        m_data = std::move(other.m_data);
        m_numSamples = std::exchange(other.m_numSamples, 0);
        m_mapping = std::move(other.m_mapping);
        m_mapOffset = std::exchange(other.m_mapOffset, 0);
    }
    return *this;
}

void CWaveBuffer::Allocate(std::uint32_t count, int sampleSize)
{
    RequireSampleSize("Allocate", sampleSize);
    // new[] of 0 bytes still gives a block, as a count of 0 should.
    m_data = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[BlockBytes("Allocate", count, sampleSize)]);
    m_mapping.reset();
    m_numSamples = count;
    m_sampleSize = sampleSize;
}

void CWaveBuffer::Attach(std::uint8_t* block, std::uint32_t count, int sampleSize)
{
    RequireSampleSize("Attach", sampleSize);
    BlockBytes("Attach", count, sampleSize);
    if (!block && count > 0) throw std::invalid_argument("CWaveBuffer::Attach: a null block cannot hold samples");
    if (block != m_data.get()) m_data.reset(block);  // attaching the held block keeps it
    m_mapping.reset();
    m_numSamples = count;
    m_sampleSize = sampleSize;
}

// Overwrites the start of the held block and zeroes the rest. With 4 samples of 2 bytes held and 3
// given, 6 bytes are copied and the last 2 become 0.
void CWaveBuffer::Copy(const void* source, std::uint32_t count, int sampleSize)
{
    RequireSampleSize("Copy", sampleSize);
    const std::uint64_t n = m_data ? std::min<std::uint64_t>(m_numSamples, count) : count;
    const std::uint64_t bytes = std::uint64_t{n} * static_cast<std::uint64_t>(sampleSize);
    // Tested before Allocate, so a null source does not leave a new block behind.
    if (bytes != 0 && !source) throw std::invalid_argument("CWaveBuffer::Copy: the source is null");
    if (!m_data) Allocate(count, sampleSize);
    if (bytes == 0) return;
    const std::size_t held = BlockBytes("Copy", m_numSamples, m_sampleSize);
    // The whole block is rewritten: a shared or mapped one is replaced, not copied first.
    if (IsShared() || m_mapping) {
        m_data = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[held]);
        m_mapping.reset();
    }
    std::memset(m_data.get(), 0, held);
    // Callers pass the buffer's own sample size; a larger one must still stay inside the block.
    std::memcpy(m_data.get(), source, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, held)));
}

// Only the reference is copied. From here IsShared is true for both buffers if there is a block,
// and whichever is changed first moves to its own.
void CWaveBuffer::Share(const CWaveBuffer& other)
{
    if (this == &other) return;
    m_data = other.m_data;
    m_numSamples = other.m_numSamples;
    m_sampleSize = other.m_sampleSize;
    m_mapping = other.m_mapping;
    m_mapOffset = other.m_mapOffset;
}

void CWaveBuffer::Map(std::shared_ptr<const platform::mm::FileMapping> mapping, std::uint64_t count, int sampleSize,
                      std::uint64_t offset)
{
    RequireSampleSize("Map", sampleSize);
    if (!mapping) throw std::invalid_argument("CWaveBuffer::Map: no mapping");
    const std::uint64_t mapped = mapping->mappedBytes();
    // Dividing the room left avoids a product that could wrap. With 1,000 bytes mapped, offset 44
    // and 2-byte samples, up to 478 samples pass.
    if (offset > mapped || count > (mapped - offset) / std::uint64_t(sampleSize))
        throw std::invalid_argument("CWaveBuffer::Map: more samples than the mapping holds");
    // A file of no bytes maps nothing: an empty block of the heap stands for it.
    if (mapping->data()) {
        // This pointer shares the mapping's own reference count, so together with m_mapping one
        // buffer accounts for two references, which is why IsShared compares with 2. The
        // const_cast holds only because GetData and Copy replace a mapped block before anything is
        // written.
        m_data = std::shared_ptr<std::uint8_t[]>(mapping, const_cast<std::uint8_t*>(mapping->data()) + offset);
    } else {
        m_data = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[0]);
    }
    m_mapping = std::move(mapping);
    m_mapOffset = offset;
    m_numSamples = count;
    m_sampleSize = sampleSize;
}

void CWaveBuffer::SetNumSamples(std::uint64_t count)
{
    if (!m_mapping) throw std::logic_error("CWaveBuffer::SetNumSamples: the block is not mapped");
    // Map has checked that the offset lies within the mapping, so the subtraction cannot wrap.
    m_numSamples =
        std::min<std::uint64_t>(count, (m_mapping->mappedBytes() - m_mapOffset) / std::uint64_t(m_sampleSize));
}

std::uint64_t CWaveBuffer::MappedFileBytes() const
{
    if (!m_mapping) return GetNumBytes();
    const std::uint64_t file = m_mapping->fileBytes();
    // The file may have been cut to below the offset since it was mapped; that gives 0 instead of
    // a wrapped difference.
    return file > m_mapOffset ? file - m_mapOffset : 0;
}

std::uint64_t CWaveBuffer::Read(std::uint64_t fromByte, void* to, std::uint64_t bytes) const
{
    const std::uint64_t size = GetNumBytes();
    if (fromByte >= size || bytes == 0) return 0;
    // Comparing with the bytes left, not with fromByte + bytes, cannot overflow: in a block of
    // 1,000 bytes, 50 asked for from byte 990 gives 10.
    const std::uint64_t n = std::min(bytes, size - fromByte);
    if (m_mapping) return m_mapping->read(m_mapOffset + fromByte, to, n);
    std::memcpy(to, m_data.get() + fromByte, n);
    return n;
}

// Fills the new block before letting go of the old one, so a failed allocation changes nothing. A
// mapped block above the heap limit raises std::length_error here, so such a wave can be read but
// not changed.
void CWaveBuffer::Own()
{
    const std::size_t bytes = BlockBytes("GetData", m_numSamples, m_sampleSize);
    std::shared_ptr<std::uint8_t[]> own(new std::uint8_t[bytes]);
    std::memcpy(own.get(), m_data.get(), bytes);
    m_data = std::move(own);
    m_mapping.reset();
}

// The pointer may differ from one the const overload gave earlier, which belongs to the block left
// behind.
std::uint8_t* CWaveBuffer::GetData()
{
    if (IsShared() || m_mapping) Own();
    return m_data.get();
}

// Drops only this buffer's references; a block shared with another buffer lives on there. The
// sample size stays, but with a count of 0 the block's size is 0.
void CWaveBuffer::Free()
{
    m_numSamples = 0;
    m_data.reset();
    m_mapping.reset();
}
