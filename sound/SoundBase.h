#pragma once
// One PCM sample format and the number of frames a device buffer holds. The common base of the
// recording thread, the playback thread and the sound file.
//
// Defaults: PCM, 1 channel, 22050 samples per second, 16 bits (block alignment 2, 44100 bytes
// per second) and 1000 frames per buffer: a device buffer is 2000 bytes, about 45 ms.

#include "platform/mm/wave_types.h"

#include <cstdint>

using platform::mm::WAVEFORMATEX;

class CSoundBase {
public:
    CSoundBase();
    virtual ~CSoundBase() = default;

    void SetBits(std::uint16_t bits);
    void SetRate(std::uint32_t samplesPerSecond);
    void SetChannels(std::uint16_t channels);
    void SetBufferFrames(std::int32_t frames) { m_bufferFrames = frames; }

    std::uint16_t GetBits() const { return m_format.wBitsPerSample; }
    std::uint32_t GetRate() const { return m_format.nSamplesPerSec; }
    std::uint16_t GetChannels() const { return m_format.nChannels; }
    std::int32_t GetBufferFrames() const { return m_bufferFrames; }

    // The format record inside this object; callers copy its 18 bytes.
    WAVEFORMATEX* GetFormat() { return &m_format; }
    const WAVEFORMATEX* GetFormat() const { return &m_format; }

protected:
    // Bytes of one device buffer: block alignment × frames per buffer.
    std::int32_t BufferBytes() const { return static_cast<std::int32_t>(m_format.nBlockAlign) * m_bufferFrames; }

    WAVEFORMATEX m_format;
    std::int32_t m_bufferFrames = 1000;

private:
    // Block alignment and bytes per second from bits, rate and channels.
    void UpdateDerived();
};
