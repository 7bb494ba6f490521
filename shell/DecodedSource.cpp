/*
 * Hands each read straight to the decoder and rewords only DecodeError; other exceptions pass
 * through unchanged.
 */
#include "shell/DecodedSource.h"

#include <stdexcept>

std::size_t CDecodedSource::Read(std::int16_t* samples, std::size_t count)
{
    try {
        return m_decoder->read(samples, count);
    } catch (const platform::media::DecodeError& e) {
        throw std::runtime_error("'" + m_name + "' cannot be decoded: " + e.what());
    }
}
