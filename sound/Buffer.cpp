/*
 * Allocates or wraps a block of bytes, and frees it only when owned.
 */
#include "sound/Buffer.h"

#include <cstring>
#include <new>

CBuffer::CBuffer(std::int32_t size, bool ownsData) : m_ownsData(ownsData)
{
    // The nothrow form yields null instead of throwing, which the next line turns into length 0.
    if (size > 0) m_data = new (std::nothrow) char[static_cast<std::size_t>(size)];
    m_length = m_data != nullptr ? size : 0;
}

CBuffer::CBuffer(void* data, std::int32_t length)
    : m_data(static_cast<char*>(data)), m_length(data != nullptr ? length : 0), m_ownsData(false)
{
}

CBuffer::~CBuffer()
{
    if (m_ownsData && m_data != nullptr) delete[] m_data;
}

void CBuffer::Erase()
{
    if (m_data != nullptr && m_length > 0) std::memset(m_data, 0, static_cast<std::size_t>(m_length));
}
