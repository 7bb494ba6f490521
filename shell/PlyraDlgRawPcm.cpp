// Raw PCM files: bare 16-bit samples read with the channels, bits and kHz typed in the window,
// played by the wave-out player.

#include "shell/PlyraDlg.h"
#include "shell/RawPcmLength.h"

#include "platform/ui/prompt.h"

#include <cmath>
#include <optional>

using namespace platform::ui;

namespace {
constexpr const char* kFormatRefused = "Format non support";
}

void CPlyraDlg::PlayRawPcm()
{
    StartAnimation();
    m_playing = 1;
    updateData(true);  // the fields the user typed
    // No channels, no bits or no rate cannot be played, nor a rate whose length does not fit:
    // refuse as for any format the device does not take.
    const std::optional<int> seconds = RawPcmSeconds(m_fileBytes, m_channels, m_bits, m_kHz);
    if (!seconds) {
        StopAnimation();
        m_playing = 0;
        appMessageBox(kFormatRefused, MB_OK);
        return;
    }
    killTimer(0);
    setTimer(0, 1000);
    m_wave.m_rateKHz = static_cast<int>(m_kHz);
    // The rate as typed, to the hertz: a 44.1 kHz file plays at 44,100 Hz.
    m_wave.m_rateHz = static_cast<std::uint32_t>(std::lround(double(m_kHz) * 1000.0));
    m_wave.m_bitsPerSample = m_bits;
    m_wave.m_numChannels = m_channels;

    m_lengthMs = *seconds;
    m_totalSec = m_lengthMs % 60;
    m_totalMin = (m_lengthMs - m_totalSec) / 60;
    updateData(false);
    m_posSlider.setRange(0, m_lengthMs, true);
    m_posSlider.setPos(0);
    updateData(false);

    if (!m_fileName.empty()) {
        if (m_waveOut.IsPlaying() && !m_waveOut.Close()) {
            appMessageBox(m_waveOut.GetErrorText(), MB_OK);
            return;
        }
        // A file that cannot be read throws its file error; the message loop shows it.
        m_wave.Load(m_fileName);
        if (!m_waveDevice.IsOutputFormat(m_wave)) {
            appMessageBox(kFormatRefused, MB_OK);
            return;
        }
        m_waveOut.SetWave(m_wave);
        m_waveOut.SetDevice(m_waveDevice);
        if (!m_waveOut.Open()) {
            appMessageBox(m_waveOut.GetErrorText(), MB_OK);
            return;
        }
        // A file of two chunks or less is queued whole and reported as false with no text.
        if (!m_waveOut.Play(-1, -1)) {
            appMessageBox(m_waveOut.GetErrorText(), MB_OK);
            return;
        }
    }
    m_playing = 1;
}
