/*
 * Hands the wave's format to the platform's wave calls and turns their result codes into plain
 * answers.
 */
#include "wave/WaveDevice.h"

#include "platform/mm/wave.h"
#include "platform/mm/wave_missing.h"

using namespace platform::mm;

bool CWaveDevice::IsOutputFormat(const CWave& wave) const
{
    const WAVEFORMATEX format = wave.GetFormat();
    // False covers any error code, a missing device as well as a refused format;
    // MissingOutputDevice tells those apart.
    return waveOutOpen(nullptr, m_id, &format, WaveOutNotify{}, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

bool CWaveDevice::IsInputFormat(const CWave& wave) const
{
    const WAVEFORMATEX format = wave.GetFormat();
    // The null handle pointer is valid only together with WAVE_FORMAT_QUERY.
    return waveInOpen(nullptr, m_id, &format, WaveInNotify{}, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

std::optional<std::string> CWaveDevice::MissingOutputDevice(const CWave& wave) const
{
    return waveOutMissingDevice(wave.GetFormat());
}
