/*
 * Keeps a PCM format record consistent: each setter stores one field, then recomputes the two that
 * depend on it.
 */
#include "sound/SoundBase.h"

CSoundBase::CSoundBase()
{
    m_format.wFormatTag = platform::mm::WAVE_FORMAT_PCM;
    m_format.cbSize = 0;
    m_bufferFrames = 1000;
    SetBits(16);
    SetRate(22050);
    SetChannels(1);
}

void CSoundBase::SetBits(std::uint16_t bits)
{
    m_format.wBitsPerSample = bits;
    UpdateDerived();
}

void CSoundBase::SetRate(std::uint32_t samplesPerSecond)
{
    m_format.nSamplesPerSec = samplesPerSecond;
    UpdateDerived();
}

void CSoundBase::SetChannels(std::uint16_t channels)
{
    m_format.nChannels = channels;
    UpdateDerived();
}

void CSoundBase::UpdateDerived()
{
    // Whole bytes per sample: stereo at 16 bits gives 2 * (16 / 8) = 4.
    m_format.nBlockAlign = static_cast<std::uint16_t>(m_format.nChannels * (m_format.wBitsPerSample / 8));
    // Needs the new block alignment, so it comes second.
    m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
}
