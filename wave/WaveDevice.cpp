#include "wave/WaveDevice.h"

#include "platform/mm/wave.h"

using namespace platform::mm;

bool CWaveDevice::IsOutputFormat(const CWave& wave) const
{
    const WAVEFORMATEX format = wave.GetFormat();
    return waveOutOpen(nullptr, m_id, &format, WaveOutNotify{}, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}

bool CWaveDevice::IsInputFormat(const CWave& wave) const
{
    const WAVEFORMATEX format = wave.GetFormat();
    return waveInOpen(nullptr, m_id, &format, WaveInNotify{}, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
}
