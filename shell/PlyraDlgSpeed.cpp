// "SI" and "SD": re-time the current sound from the point reached (factor 1.33 or 0.8, the pitch
// kept), write the result to the current path followed by "x2.pcm" as raw 16-bit samples, and
// play it. Raw PCM files and 16-bit WAV files (the recording too) are read as they are; every
// other medium (MP3, OGG, a film's sound, WAV files of other sample formats) is decoded from the
// point reached on. The re-timing runs on a worker thread; the title field shows its progress
// ("TIME 42%"), C or Escape cancels it.

#include "shell/DecodedSource.h"
#include "shell/FileLength.h"
#include "shell/FileName.h"
#include "shell/FormatRefused.h"
#include "shell/PlyraDlg.h"
#include "shell/RawPcmLength.h"
#include "shell/resource.h"

#include "wave/RawPcmFile.h"
#include "wave/StretchFile.h"

#include "platform/media/media_window.h"
#include "platform/media/sound_decoder.h"
#include "platform/media/stream_url.h"
#include "platform/mm/file_error.h"
#include "platform/trace/trace.h"
#include "platform/ui/prompt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

using namespace platform::ui;

namespace {

constexpr float kSpeedUpFactor = 1.33f;
constexpr float kSlowDownFactor = 0.8f;

// The input copied and spliced where the timing needs it, all channels at the same places, so
// that the pitch, the attacks and stereo stay (see StretchSplice.h).
constexpr StretchForm kForm = StretchForm::Splice;

// Address space the result being played while it is written may grow into (see CWave::Load):
// a margin above the longest it can be, and what a medium of unknown length gets.
constexpr std::uint64_t kReserveMargin = std::uint64_t(64) << 20;
constexpr std::uint64_t kUnknownLengthReserve = std::uint64_t(64) << 30;

}  // namespace

void CPlyraDlg::OnSpeedUpButton()
{
    SpeedButton(kSpeedUpFactor, m_speedUpFactor);
}

void CPlyraDlg::OnSlowDownButton()
{
    SpeedButton(kSlowDownFactor, m_slowDownFactor);
}

bool CPlyraDlg::SpeedJobFilter(const Message& message)
{
    if (!m_speedJob.Running()) return false;
    if (message.kind == MessageKind::Close) {
        m_speedJob.Cancel();
        m_stretched.End();
        m_stretchPending = 0;
        return false;  // and the window closes as always
    }
    if (message.kind != MessageKind::Command) return false;
    switch (message.id) {
    case IDC_CLOSE:
    case IDC_CANCEL:  // Escape
        m_speedJob.Cancel();
        platform::trace("speed change cancelled; its output is removed");
        if (m_stretched.End() != CStretchedPlayback::State::idle) {
            // The part being heard goes with the rest: the player stops with the writer, and
            // the sound re-timed is the current one again.
            ReturnToStretchSource();
        }
        m_stretchPending = 0;
        m_title = "TIME";
        if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_title);
        OpenWaitingFromOutside();
        return true;
    // What would open or replace the file being written waits for the run's end.
    case IDC_PLAY:
    case ID_PLAY_PLAY:
    case IDC_OPEN:
    case ID_FILE_OPEN:
    case IDC_SPEED_UP:
    case IDC_SLOW_DOWN:
    case IDC_REC: return true;
    default: return false;
    }
}

void CPlyraDlg::SpeedButton(float factor, float& buttonFactor)
{
    if (m_speedJob.Running()) return;
    if (m_loaded != 1) return;
    // From where the sound is at the press, the media window's position or the raw player's: the
    // last tick's reading may be up to a second behind, which would be heard again.
    if (m_playing == 1) ElapsedFromPosition();

    // A stream is decoded as any medium, when it has an end: a live one (a radio, no length)
    // goes on for ever, and there is no "rest of it" to re-time.
    if (platform::media::isStreamUrl(m_curPath)) {
        TakeMediaLength();  // a stream's length comes as it arrives
        if (m_lengthMs <= 0) {
            appMessageBox("'" + m_curPath + "' is a live stream: it cannot be re-timed.", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        SpeedDecoded(factor, buttonFactor);
        return;
    }

    // A WAV file or the recording: its data chunk, with its own channels and rate. A WAV file of
    // another sample format, and every other medium, is decoded.
    std::optional<StretchWaveFormat> wave;
    StretchWaveHeader header;
    try {
        header = InspectStretchWaveHeader(m_curPath);
    } catch (const platform::mm::FileError& e) {
        appMessageBox(e.what(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (header.kind == StretchWaveHeader::Kind::wave) wave = header.format;
    if (m_isPcm != 1 || m_title == "REC") {
        // A file named .wav without a RIFF header (and the recording) is read as raw samples,
        // as it always was.
        const bool decoded = wave ? !wave->Retimable() : m_fileExt != "wav" && m_title != "REC";
        if (decoded) {
            SpeedDecoded(factor, buttonFactor);
            return;
        }
    } else if (wave && (!wave->Retimable() || wave->samplesPerSec == 0)) {
        // A raw file with a header of 16-bit PCM (a take saved as .pcm) is its sound data, as
        // Play plays it; one with a header of another format is raw samples, as Play takes it.
        wave.reset();
    }
    // A header that cannot be read is no sound to re-time as raw samples: the header's bytes
    // would be re-timed with the rest.
    if (header.kind == StretchWaveHeader::Kind::unreadable) {
        platform::trace("speed change refused: '%s': %s", m_curPath.c_str(), header.why.c_str());
        appMessageBox(kFormatRefused, MB_OK);
        return;
    }
    if (m_fileExt == "wav") {
        m_lengthMs = LengthSeconds();  // the re-timing counts whole seconds
    } else {
        if (wave && wave->samplesPerSec > 0) {
            m_lengthMs = int(wave->dataBytes / (std::uint64_t(wave->channels) * 2u) / wave->samplesPerSec);
        } else {
            // The length in whole seconds from the format fields; a format that gives none is left.
            const std::optional<int> seconds = RawPcmSeconds(m_fileBytes, m_channels, m_bits, m_kHz);
            if (!seconds) return;
            m_lengthMs = *seconds;
        }
    }
    if (m_title == "REC") m_kHz = 22.0f;  // the recording's rate; the length above used the field's
    BeginSpeedChange(factor, buttonFactor);

    StretchFileJob job;
    job.input = m_curPath;
    job.output = ResultPath();
    job.factor = m_speedFactor;
    job.stretchStart = m_stretchStart;
    job.lengthSec = m_lengthMs;
    job.options.form = kForm;
    job.options.channels = m_channels;
    // The form's tunables are milliseconds: the rate the field gives, or the take's.
    job.options.rateHz = int(std::lround(double(m_kHz) * 1000.0));
    if (wave) {
        job.offset = wave->dataOffset;
        job.bytes = wave->dataBytes;
        job.options.channels = wave->channels;
        job.options.rateHz = int(std::min<std::uint32_t>(wave->samplesPerSec, INT32_MAX));
    }
    std::string output = job.output;
    // What the result can hold at most: the samples from the point on, times the factor.
    const std::uint64_t inputBytes = wave ? wave->dataBytes : std::uint64_t(std::max<std::int64_t>(m_fileBytes, 0));
    const std::uint64_t reserve = std::uint64_t(double(inputBytes) * double(m_speedFactor)) + kReserveMargin;
    CSpeedJob::Work work = [job = std::move(job)](const std::function<bool(double)>& progress,
                                                  const StretchWrittenCallback& written) mutable {
        job.options.onProgress = progress;
        job.onWritten = written;
        return StretchFile(job);
    };
    SpeedChange(std::move(output), std::move(work), wave, reserve);
}

std::string CPlyraDlg::ResultPath() const
{
    // A stream has no folder of its own: its result goes to the current one, under its name.
    if (!platform::media::isStreamUrl(m_curPath)) return StretchedPath(m_curPath);
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    return StretchedPath((folder / platform::media::streamName(m_curPath)).string());
}

void CPlyraDlg::BeginSpeedChange(float factor, float& buttonFactor)
{
    m_stretched.Remember({m_curPath, m_fileName, m_fileExt, m_isPcm, m_fileBytes});
    EndTempoNotice();
    m_title = "TIME";
    m_stretchFrom = static_cast<float>(m_elapsed);
    m_stretchStart = m_stretchFrom;
    updateData(false);
    buttonFactor = factor;
    m_speedFactor = buttonFactor;
    m_stretchPending = 1;
    platform::trace("speed change of %s from %.3f s by %.2f", m_curPath.c_str(), double(m_stretchStart),
                    double(m_speedFactor));
    StopAndRewind();
    platform::media::close(m_hMedia);
}

void CPlyraDlg::SpeedDecoded(float factor, float& buttonFactor)
{
    namespace media = platform::media;
    // Decoded from the point reached; the medium stays as it is when it cannot be.
    const std::int64_t startMs = std::llround(m_elapsed * 1000.0);
    media::DecoderOpening opening = media::openSoundDecoder(m_curPath, startMs);
    const std::string name = FileNameOf(m_curPath);
    if (opening.status != media::DecodeOpen::ok) {
        appMessageBox(opening.status == media::DecodeOpen::no_sound
                          ? "'" + name + "' has no sound."
                          : "'" + name + "' cannot be decoded: " + opening.error,
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const media::DecodedFormat format = opening.decoder->format();
    if (format.channels > kStretchMaxChannels) {
        appMessageBox(kFormatRefused, MB_OK);
        return;
    }
    m_lengthMs = LengthSeconds();  // the re-timing counts whole seconds
    BeginSpeedChange(factor, buttonFactor);

    StretchWaveFormat result;
    result.formatTag = 1;
    result.channels = format.channels;
    result.samplesPerSec = std::uint32_t(format.rateHz);
    result.bitsPerSample = 16;
    // The frames still to come, for the progress only.
    const std::int64_t expected =
        format.durationMs > startMs ? (format.durationMs - startMs) * format.rateHz / 1000 : 0;
    std::shared_ptr<media::SoundDecoder> decoder = std::move(opening.decoder);
    StretchOptions options;
    options.form = kForm;
    options.channels = format.channels;
    options.rateHz = format.rateHz;
    std::string output = ResultPath();
    // The length a container tells may be off (an MP3 without an index): twice what it says, or
    // a long film's worth when it says nothing. Only address space: pages are used as written.
    const std::uint64_t frameBytes = std::uint64_t(format.channels) * 2u;
    const std::uint64_t reserve =
        expected > 0 ? std::uint64_t(2.0 * double(expected) * double(m_speedFactor)) * frameBytes + kReserveMargin
                     : kUnknownLengthReserve;
    CSpeedJob::Work work = [decoder, name, output, factor = m_speedFactor, expected,
                            options](const std::function<bool(double)>& progress,
                                     const StretchWrittenCallback& written) mutable {
        CDecodedSource source(decoder, name);
        options.onProgress = progress;
        return StretchSourceToFile(source, output, factor, expected, options, written);
    };
    SpeedChange(std::move(output), std::move(work), result, reserve);
}

void CPlyraDlg::SpeedChange(std::string output, CSpeedJob::Work work, std::optional<StretchWaveFormat> wave,
                            std::uint64_t reserveBytes)
{
    m_stretched.Prepare(reserveBytes);
    m_speedJob.Start(
        std::move(output), std::move(work),
        [this](int percent) {
            m_title = "TIME " + std::to_string(percent) + "%";
            if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_title);
            platform::trace("speed change: %s", m_title.c_str());
        },
        [this, wave](const StretchFileResult& result) {
            SpeedChangeDone(result, wave);
            OpenWaitingFromOutside();
        },
        [this, wave](const std::string& file, std::uint64_t bytes) { SpeedChangeWritten(file, bytes, wave); });
}

void CPlyraDlg::ReturnToStretchSource()
{
    StopAndRewind();
    ReleaseMedium({});
    const CStretchedPlayback::Source& source = m_stretched.source();
    m_curPath = source.curPath;
    m_fileName = source.fileName;
    m_fileExt = source.fileExt;
    m_isPcm = source.isPcm;
    m_fileBytes = source.fileBytes;
    m_wave.m_name = m_fileName;
    m_rawLengthUs = 0;
    m_playing = 0;
    m_paused = 0;
    if (m_isPcm == 0) CreateMediaWindow(m_curPath);
}

void CPlyraDlg::TakeResultFormat(const std::optional<StretchWaveFormat>& wave)
{
    if (!wave) return;
    // The result plays in the file's own format.
    m_channels = wave->channels;
    m_bits = 16;
    m_kHz = float(wave->samplesPerSec) / 1000.0f;
    updateData(false);
}

void CPlyraDlg::SpeedChangeWritten(const std::string& file, std::uint64_t bytes,
                                   const std::optional<StretchWaveFormat>& wave)
{
    if (!m_stretched.growing()) {
        // The first of the result plays while the rest is written, the writer ahead of the player.
        platform::trace("speed change: playing the result while it is written (%llu bytes so far)",
                        static_cast<unsigned long long>(bytes));
        // Mapped first; one already renamed is opened by the run's end.
        if (!m_stretched.MapFirstPart(file)) return;
        TakeResultFormat(wave);
        OpenStretched();
        // It could not play (a refused format, no device: its box was shown): the result is
        // open and stays so, unplayed, while the writer goes on.
        m_stretched.Opened(m_playing == 1);
        return;
    }
    if (m_stretched.following()) FollowGrowingResult(bytes);
}

void CPlyraDlg::FollowGrowingResult(std::uint64_t bytes)
{
    m_wave.Refresh();
    m_waveOut.Follow();
    m_fileBytes = std::int64_t(bytes);
    // The length so far; the final one once the writer is done.
    if (const std::optional<int> seconds = RawPcmSeconds(m_fileBytes, m_channels, m_bits, m_kHz)) {
        m_lengthMs = *seconds;
        m_rawLengthUs = RawPcmLengthUs(bytes, m_channels, m_bits, m_wave.GetFormat().nSamplesPerSec);
        m_totalSec = m_lengthMs % 60;
        m_totalMin = (m_lengthMs - m_totalSec) / 60;
        m_posSlider.setRange(0, m_lengthMs, true);
        updateData(false);
    }
}

void CPlyraDlg::SpeedChangeDone(const StretchFileResult& result, std::optional<StretchWaveFormat> wave)
{
    m_title = "TIME";
    if (Window* title = getDlgItem(IDC_TITLE)) title->setText(m_title);
    platform::trace("speed change done: %s",
                    result.error.empty() ? StretchStatusText(result.status) : result.error.c_str());
    // Nothing left after the reached point writes an empty file, which plays as 0 seconds; a
    // sound of nothing writes none and says so.
    const bool played =
        result.error.empty() && (result.status == StretchStatus::Done || result.status == StretchStatus::NothingLeft);
    // The sound re-timed was cut short by another program while it was read: the result plays,
    // silent past where the sound then ended, and says so once.
    const auto sayIfCut = [&] {
        if (played && result.inputCut)
            appMessageBox("'" + FileNameOf(m_stretched.source().curPath) +
                              "' was cut short while it was re-timed: the rest of the result is silence.",
                          MB_OK | MB_ICONEXCLAMATION);
    };
    if (const CStretchedPlayback::State was = m_stretched.End(); was != CStretchedPlayback::State::idle) {
        const bool following = was == CStretchedPlayback::State::following;
        if (played && !following) {
            std::string error;
            m_fileBytes = MeasureFile(m_fileName, error).value_or(m_fileBytes);
            sayIfCut();
            return;
        }
        if (played) {
            // Playing already: the rest is taken in, and the final length shown.
            std::string error;
            const std::optional<std::int64_t> bytes = MeasureFile(m_fileName, error);
            FollowGrowingResult(std::uint64_t(bytes.value_or(m_fileBytes)));
            sayIfCut();
            return;
        }
        // What played is gone with the failed run: nothing of it stays to play or count.
        m_waveOut.Close();
        ForgetMedium();
    }
    if (!played) {
        m_stretchPending = 0;
        appMessageBox(result.error.empty() ? StretchStatusText(result.status) : result.error,
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    TakeResultFormat(wave);
    OnPlay();
    sayIfCut();
}
