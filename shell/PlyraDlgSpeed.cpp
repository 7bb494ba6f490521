// "SI" and "SD": re-time the current raw PCM file, recording or WAV file from the point reached
// (factor 1.33 or 0.8, the pitch kept), write the result to the current path followed by
// "x2.pcm" as raw 16-bit samples, and play it.

#include "shell/PlyraDlg.h"
#include "shell/RawPcmLength.h"

#include "wave/RawPcmFile.h"
#include "wave/Stretch.h"

#include "platform/media/media_window.h"
#include "platform/ui/prompt.h"

#include <optional>
#include <vector>

using namespace platform::ui;

namespace {

constexpr float kSpeedUpFactor = 1.33f;
constexpr float kSlowDownFactor = 0.8f;

// Frames are placed where they correlate best with the output, so the pitch stays (see
// StretchAlignment: the mirrored search raises a 440 Hz tone by about 20 Hz).
constexpr StretchAlignment kAlignment = StretchAlignment::Matched;

}  // namespace

void CPlyraDlg::OnSpeedUpButton()
{
    SpeedButton(kSpeedUpFactor, m_speedUpFactor);
}

void CPlyraDlg::OnSlowDownButton()
{
    SpeedButton(kSlowDownFactor, m_slowDownFactor);
}

void CPlyraDlg::SpeedButton(float factor, float& buttonFactor)
{
    if (m_loaded != 1) return;
    if (m_isPcm != 1 && m_title != "REC" && m_fileExt != "wav") return;
    if (m_fileExt != "wav") {
        // The length in whole seconds from the format fields; a format that gives none is left.
        const std::optional<int> seconds = RawPcmSeconds(m_fileBytes, m_channels, m_bits, m_kHz);
        if (!seconds) return;
        m_lengthMs = *seconds;
    }
    if (m_title == "REC") m_kHz = 22.0f;  // the recording's rate; the length above used the field's
    m_title = "TIME";
    m_stretchFrom = static_cast<float>(m_elapsed);
    m_stretchStart = m_stretchFrom;
    if (m_fileExt == "wav") m_lengthMs /= 1000;  // the media window's milliseconds become seconds
    updateData(false);
    buttonFactor = factor;
    m_speedFactor = buttonFactor;
    m_stretchPending = 1;
    StopAndRewind();
    platform::media::close(m_hMedia);
    SpeedChange();
}

void CPlyraDlg::SpeedChange()
{
    const std::string outputPath = StretchedPath(m_curPath);
    std::vector<std::int16_t> input;
    std::string error;
    if (!ReadPcm16File(m_curPath, input, error)) {
        m_stretchPending = 0;
        appMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    StretchOptions options;
    options.alignment = kAlignment;
    const StretchResult result = StretchPcm16(input, m_speedFactor, m_stretchStart, m_lengthMs, options);
    input = {};
    // Nothing left after the reached point writes an empty file, which plays as 0 seconds.
    if (result.status == StretchStatus::OutOfMemory || result.status == StretchStatus::TooLong) {
        m_stretchPending = 0;
        appMessageBox(result.status == StretchStatus::OutOfMemory ? "Out of memory."
                                                                  : "The file is too long to change its speed.",
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!WritePcm16File(outputPath, result.samples, error)) {
        m_stretchPending = 0;
        appMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    OnPlay();
}
