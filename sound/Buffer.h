#pragma once
// A block of sound bytes as it travels between the sound threads, the pipe and the sound file.
//
// Ownership: with m_ownsData true the buffer allocated the block (new[]) and releases it
// (delete[]) when destroyed. With m_ownsData false the block belongs to someone else (in the
// sound threads: a wave header), who releases it with delete[]. Used by one thread at a time.

#include <cstdint>

class CBuffer {
public:
    // Allocates an uninitialised block of `size` bytes, whatever `ownsData` says: with false the
    // caller takes the block over. No block (m_data null, m_length 0) when it cannot be had.
    CBuffer(std::int32_t size, bool ownsData);
    // Describes `length` bytes at `data`, never owning them. A null `data` gives length 0.
    CBuffer(void* data, std::int32_t length);
    virtual ~CBuffer();
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // Zeroes the first m_length bytes of the block, if there is one.
    void Erase();

    char* m_data = nullptr;
    std::int32_t m_length = 0;  // bytes in the block; a read sets it to the bytes read
    bool m_ownsData = false;
};
