/*
 * Keeps one block of samples behind a shared pointer, so a copy costs no second block until one
 * side changes its samples. Share makes two buffers hold the same block; the non-const GetData and
 * Copy give a shared holder its own block before writing, while Allocate and Attach let go of the
 * old one. The count and the sample size describe the block, so they are set after the checks and
 * the allocation that can throw.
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
    // Refused before the size is computed, where a negative value turned unsigned would become a
    // huge factor.
    if (sampleSize <= 0)
        throw std::invalid_argument(std::string("CWaveBuffer::") + operation + ": the sample size must be above 0");
}

std::size_t BlockBytes(const char* operation, std::uint32_t count, int sampleSize)
{
    // Widened first: 3,000,000,000 samples of 2 bytes make 6,000,000,000, which 32 bits would wrap
    // to 1,705,032,704.
    const std::uint64_t bytes = std::uint64_t{count} * static_cast<std::uint64_t>(sampleSize);
    if (bytes > CWaveBuffer::kMaxBytes)
        throw std::length_error(std::string("CWaveBuffer::") + operation + ": a block of " + std::to_string(bytes) +
                                " bytes is larger than 4 GiB");
    return static_cast<std::size_t>(bytes);
}

}  // namespace

CWaveBuffer::~CWaveBuffer()
{
    Free();
}

CWaveBuffer::CWaveBuffer(CWaveBuffer&& other) noexcept
    : m_sampleSize(std::exchange(other.m_sampleSize, 0)), m_data(std::move(other.m_data)),
      m_numSamples(std::exchange(other.m_numSamples, 0))
{
}

CWaveBuffer& CWaveBuffer::operator=(CWaveBuffer&& other) noexcept
{
    if (this != &other) {
        m_sampleSize = std::exchange(other.m_sampleSize, 0);
        m_data = std::move(other.m_data);
        m_numSamples = std::exchange(other.m_numSamples, 0);
    }
    return *this;
}

void CWaveBuffer::Allocate(std::uint32_t count, int sampleSize)
{
    RequireSampleSize("Allocate", sampleSize);
    // new[] of 0 bytes still gives a block, as a count of 0 should.
    m_data = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[BlockBytes("Allocate", count, sampleSize)]);
    m_numSamples = count;
    m_sampleSize = sampleSize;
}

void CWaveBuffer::Attach(std::uint8_t* block, std::uint32_t count, int sampleSize)
{
    RequireSampleSize("Attach", sampleSize);
    // Called for its size check alone. A throw here or on the next line comes before the block is
    // taken, so the caller still owns it.
    BlockBytes("Attach", count, sampleSize);
    if (!block && count > 0) throw std::invalid_argument("CWaveBuffer::Attach: a null block cannot hold samples");
    if (block != m_data.get()) m_data.reset(block);  // attaching the held block keeps it
    m_numSamples = count;
    m_sampleSize = sampleSize;
}

void CWaveBuffer::Copy(const void* source, std::uint32_t count, int sampleSize)
{
    RequireSampleSize("Copy", sampleSize);
    // A held block keeps its length: with 100 samples held, a count of 150 copies 100, and a count
    // of 40 copies 40 and leaves the other 60 zero.
    const std::uint32_t n = m_data ? std::min(m_numSamples, count) : count;
    const std::uint64_t bytes = std::uint64_t{n} * static_cast<std::uint64_t>(sampleSize);
    if (bytes != 0 && !source) throw std::invalid_argument("CWaveBuffer::Copy: the source is null");
    if (!m_data) Allocate(count, sampleSize);
    if (bytes == 0) return;
    const std::size_t held = GetNumBytes();
    // The whole block is rewritten: a shared one is replaced, not copied first.
    if (IsShared()) m_data = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[held]);
    std::memset(m_data.get(), 0, held);
    // Callers pass the buffer's own sample size; a larger one must still stay inside the block.
    std::memcpy(m_data.get(), source, static_cast<std::size_t>(std::min<std::uint64_t>(bytes, held)));
}

void CWaveBuffer::Share(const CWaveBuffer& other)
{
    if (this == &other) return;
    m_data = other.m_data;
    m_numSamples = other.m_numSamples;
    m_sampleSize = other.m_sampleSize;
}

// Call this again after a Share: a pointer fetched earlier still leads into the block that is now
// shared, and writes through it would show in both buffers.
std::uint8_t* CWaveBuffer::GetData()
{
    if (IsShared()) {
        const std::size_t bytes = GetNumBytes();
        std::shared_ptr<std::uint8_t[]> own(new std::uint8_t[bytes]);
        std::memcpy(own.get(), m_data.get(), bytes);
        m_data = std::move(own);
    }
    return m_data.get();
}

void CWaveBuffer::Free()
{
    m_numSamples = 0;
    m_data.reset();
}
