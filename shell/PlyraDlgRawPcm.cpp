// Raw PCM files: bare 16-bit samples read with the channels, bits and kHz typed in the window,
// played by the wave-out player; a file that begins with a RIFF WAVE header of 16-bit PCM plays
// its data chunk in the header's format.

#include "shell/FormatRefused.h"
#include "shell/PlyraDlg.h"
#include "shell/RawPcmHeader.h"
#include "shell/RawPcmLength.h"

#include "platform/mm/file_error.h"
#include "platform/ui/prompt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

using namespace platform::ui;

namespace {

}  // namespace

std::optional<StretchWaveFormat> CPlyraDlg::TakeRawPcmHeader()
{
    std::optional<StretchWaveFormat> header = RawPcmHeader(m_fileName);
    if (header) {
        m_channels = header->channels;
        m_bits = 16;
        m_kHz = static_cast<float>(header->samplesPerSec / 1000.0);
        updateData(false);
    }
    return header;
}

void CPlyraDlg::RawLengthAtOpen(const std::optional<StretchWaveFormat>& header)
{
    if (header) {
        m_rawLengthUs = RawPcmLengthUs(header->dataBytes, header->channels, 16, header->samplesPerSec);
    } else if (RawPcmFieldsFit(m_channels, m_bits, m_kHz)) {
        m_rawLengthUs = RawPcmLengthUs(static_cast<std::uint64_t>(std::max<std::int64_t>(m_fileBytes, 0)), m_channels,
                                       m_bits, static_cast<std::uint32_t>(std::lround(double(m_kHz) * 1000.0)));
    } else {
        m_rawLengthUs = 0;
    }
}

void CPlyraDlg::PlayRawPcm()
{
    StartAnimation();
    m_playing = 1;
    updateData(true);  // the fields the user typed
    // A file with a header of its own (a take) plays its sound data in the header's format,
    // whatever the fields said; they show that format. A file that cannot be read throws its
    // file error here, as the load below would.
    std::optional<StretchWaveFormat> header;
    if (!m_fileName.empty() && !m_stretched.growing()) header = TakeRawPcmHeader();
    // A header that cannot be read gives no format to play in, and its bytes are no samples.
    if (!header && !m_fileName.empty() && !m_stretched.growing() && HasUnreadableWaveHeader(m_fileName)) {
        StopAnimation();
        m_playing = 0;
        appMessageBox(kFormatRefused, MB_OK);
        return;
    }
    const std::int64_t soundBytes = header ? static_cast<std::int64_t>(header->dataBytes) : m_fileBytes;
    // No channels, no bits or no rate cannot be played, nor fields the format record cannot
    // hold, nor a rate whose length does not fit: refuse as for any format the device does not
    // take. Nothing is converted before this check.
    const std::optional<int> seconds = RawPcmSeconds(soundBytes, m_channels, m_bits, m_kHz);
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
    m_wave.m_rateHz = header ? header->samplesPerSec : static_cast<std::uint32_t>(std::lround(double(m_kHz) * 1000.0));
    m_wave.m_bitsPerSample = m_bits;
    m_wave.m_numChannels = m_channels;

    m_lengthMs = *seconds;
    m_rawLengthUs = RawPcmLengthUs(static_cast<std::uint64_t>(soundBytes), m_channels, m_bits, m_wave.m_rateHz);
    m_totalSec = m_lengthMs % 60;
    m_totalMin = (m_lengthMs - m_totalSec) / 60;
    updateData(false);
    m_posSlider.setRange(0, m_lengthMs, true);
    // Whole seconds here: five of them for an arrow key or a notch of the wheel.
    m_posSlider.setLineSize(5);
    m_posSlider.setWheelStep(5);
    m_posSlider.setPos(0);
    updateData(false);

    if (!m_fileName.empty()) {
        if (m_waveOut.IsPlaying() && !m_waveOut.Close()) {
            appMessageBox(m_waveOut.GetErrorText(), MB_OK);
            return;
        }
        // A file that cannot be read throws its file error; the message loop shows it. The
        // samples are mapped from the file, not read: a file of any length plays at once.
        if (header)
            m_wave.LoadPart(m_fileName, header->dataOffset, header->dataBytes);
        else if (m_stretched.mapping())
            m_wave.Load(m_stretched.mapping());  // the speed change's result, still being written
        else
            m_wave.Load(m_fileName);
        // Nothing plays after a refusal, so nothing counts or animates either.
        if (!m_waveDevice.IsOutputFormat(m_wave)) {
            StopAnimation();
            m_playing = 0;
            // No device at all is not a refused format: say which it is.
            const std::optional<std::string> missing = m_waveDevice.MissingOutputDevice(m_wave);
            appMessageBox(missing ? "No sound output device: " + *missing : kFormatRefused, MB_OK);
            return;
        }
        m_waveOut.SetWave(m_wave);
        m_waveOut.SetDevice(m_waveDevice);
        if (!m_waveOut.Open()) {
            StopAnimation();
            m_playing = 0;
            appMessageBox(m_waveOut.GetErrorText(), MB_OK);
            return;
        }
        m_rawStartFrame = 0;
        // A file of two chunks or less is queued whole and reported as false with no error: it
        // plays. Only a failure with the device's reason is shown.
        if (!m_waveOut.Play(-1, -1)) {
            const std::string reason = m_waveOut.GetErrorText();
            if (!reason.empty()) {
                appMessageBox(reason, MB_OK);
                return;
            }
        }
    }
    m_playing = 1;
}
