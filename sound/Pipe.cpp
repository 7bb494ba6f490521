#include "sound/Pipe.h"

#include "platform/mm/file_aside.h"
#include "platform/mm/wave_missing.h"
#include "platform/trace/trace.h"
#include "platform/ui/prompt.h"
#include "platform/ui/window_thread.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

// How long the destructor waits for the devices to give back their buffers after the stop.
constexpr int kDrainLimitMs = 5000;

// Why the input cannot record: no device at all, or the device's own failure.
std::string InputFailureText(const CSoundIn& recorder)
{
    if (const std::optional<std::string> missing = platform::mm::waveInMissingDevice(*recorder.GetFormat()))
        return "No sound input device: " + *missing;
    const std::string reason = recorder.LastErrorText();
    return "The sound input device cannot record" + (reason.empty() ? std::string(".") : ": " + reason);
}

}  // namespace

CPipe::CPipe()
{
    m_recorder.m_callback = &CPipe::RecordCallback;
    m_recorder.m_owner = this;
    m_recorder.m_deviceLost = &CPipe::RecordingDeviceLost;
    m_player.m_callback = &CPipe::PlayCallback;
    m_player.m_owner = this;
    m_player.m_deviceLost = &CPipe::PlaybackDeviceLost;
}

CPipe::~CPipe()
{
    Shutdown();
}

void CPipe::Shutdown()
{
    *m_alive = false;
    bool recording = false;
    {
        std::lock_guard lock(m_writerLock);
        recording = m_writer != nullptr;
    }
    if (recording) StopRecording();
    bool playing = false;
    {
        std::lock_guard lock(m_readerLock);
        playing = m_reader != nullptr;
    }
    if (playing)
        StopPlayback();
    else
        m_player.Stop();  // a playback whose data has run out may still be playing its end

    // No notice may reach a sound thread after it has ended: wait for every buffer first.
    m_recorder.WaitUntilDrained(kDrainLimitMs);
    m_player.WaitUntilIdle(kDrainLimitMs);
    m_recorder.quitAndJoin();
    m_player.quitAndJoin();
}

void CPipe::RecordCallback(CBuffer* buffer, void* owner)
{
    static_cast<CPipe*>(owner)->WriteRecordedBuffer(buffer);
}

void CPipe::PlayCallback(CBuffer* buffer, void* owner)
{
    static_cast<CPipe*>(owner)->FillPlaybackBuffer(buffer);
}

bool CPipe::StartRecording()
{
    {
        std::lock_guard lock(m_writerLock);
        delete m_writer;  // only when StartRecording ran twice without a stop between
        m_writer = nullptr;
        m_writeFailed = false;
    }
    // The device first: a take that cannot record leaves the file of the previous one as it was.
    // The writer lock is held until the file is made, so the first buffers wait for it.
    std::unique_lock lock(m_writerLock);
    if (!m_recorder.Start(nullptr)) {
        lock.unlock();
        platform::ui::appMessageBox(InputFailureText(m_recorder));
        return false;
    }
    // The take before keeps its sound under a name of its own: the name goes to the new take.
    const platform::mm::MovedAside aside = platform::mm::moveAside(m_pathPrefix + "rec", ".pcm");
    if (!aside.ok) {
        lock.unlock();
        m_recorder.Stop();
        platform::ui::appMessageBox("Unable to rename file " + aside.error);
        return false;
    }
    if (!aside.to.empty()) platform::trace("the previous take is kept as %s", aside.to.c_str());
    auto* writer = new CSoundFile(RecordingPath(), m_recorder.GetFormat());
    if (!writer->IsReady()) {
        const std::string text = "Unable to open file '" + RecordingPath() + "': " + writer->GetCreateError();
        delete writer;
        lock.unlock();
        m_recorder.Stop();  // what it hands over until then finds no writer
        platform::ui::appMessageBox(text);
        return false;
    }
    m_writer = writer;
    m_writerPath = RecordingPath();
    return true;
}

void CPipe::StopRecording()
{
    m_recorder.Stop();
    CloseWriter();
}

void CPipe::CloseWriter()
{
    bool report = false;
    int reason = 0;
    std::string path;
    {
        std::lock_guard lock(m_writerLock);
        if (m_writer == nullptr) return;
        const bool wasReady = m_writer->IsReady();
        errno = 0;
        const bool complete = m_writer->Close();
        reason = errno;
        path = m_writerPath;
        delete m_writer;
        m_writer = nullptr;
        // The closing bytes are writes too: a failure there is reported like any other.
        report = wasReady && !complete && !m_writeFailed;
    }
    if (report) ReportWriteFailure(path, reason);
}

void CPipe::WriteRecordedBuffer(CBuffer* buffer)
{
    bool failedNow = false;
    int reason = 0;
    std::string path;  // the take's, as it was named when it began
    {
        std::lock_guard lock(m_writerLock);
        if (m_writer == nullptr) return;
        errno = 0;
        if (!m_writer->Write(buffer) && !m_writeFailed) {
            m_writeFailed = true;
            failedNow = true;
            reason = errno;
            path = m_writerPath;
        }
    }
    if (!failedNow) return;
    // On the recording thread: this Stop does not wait for the buffers (they come back to this
    // thread); the device closes after the last of them. The file stays open, whole up to the
    // failure, until StopRecording closes it.
    m_recorder.Stop();
    ReportWriteFailure(path, reason);
}

void CPipe::RecordingDeviceLost(void* owner)
{
    // On the recording thread, the recorder already stopped: what was recorded is in the file.
    CPipe* pipe = static_cast<CPipe*>(owner);
    const std::string text = InputFailureText(pipe->m_recorder);
    platform::ui::postToWindowThread([text, pipe, alive = pipe->m_alive] {
        platform::ui::appMessageBox("The recording stopped. " + text);
        if (*alive) pipe->OnRecordingLost();
    });
}

void CPipe::PlaybackDeviceLost(void* owner)
{
    // On the playback thread, the player already stopped: the playback ends as at the end of the
    // take, and says why there is no sound.
    CPipe* pipe = static_cast<CPipe*>(owner);
    std::optional<std::string> missing;
    bool ended = false;
    {
        std::lock_guard lock(pipe->m_readerLock);
        if (pipe->m_reader != nullptr) {
            missing = platform::mm::waveOutMissingDevice(*pipe->m_reader->GetFormat());
            delete pipe->m_reader;
            pipe->m_reader = nullptr;
            ended = true;
        }
    }
    if (ended) pipe->OnPlayEnd();
    const std::string text = "No sound output device: " + missing.value_or(pipe->m_player.LostReason());
    platform::ui::postToWindowThread([text] { platform::ui::appMessageBox(text); });
}

void CPipe::ReportWriteFailure(const std::string& path, int reason)
{
    // The file and the system's reason, where the system gave one (a full disk, a file too large).
    std::string text = "Unable to write to file '" + path + "'";
    if (reason != 0) text += std::string(": ") + std::strerror(reason);
    platform::ui::postToWindowThread([text] { platform::ui::appMessageBox(text); });
}

void CPipe::StartPlayback()
{
    auto* reader = new CSoundFile(RecordingPath(), nullptr);
    {
        std::lock_guard lock(m_readerLock);
        delete m_reader;  // only when StartPlayback ran twice without a stop between
        m_reader = reader;
    }
    if (reader->IsReady()) {
        // The player's Start fills its first three buffers here, on this thread. A format the
        // device refuses is reported by the player alone; no device at all is told.
        if (m_player.Start(reader->GetFormat())) return;
        const std::optional<std::string> missing = platform::mm::waveOutMissingDevice(*reader->GetFormat());
        if (!missing) return;
        platform::ui::appMessageBox("No sound output device: " + *missing);
        OnPlayEnd();
        return;
    }
    // The file's name, and why when it is simply not there.
    std::error_code ec;
    const bool missing = !std::filesystem::exists(RecordingPath(), ec);
    platform::ui::appMessageBox("Unable to open file '" + RecordingPath() + "'" +
                                (missing ? std::string(": ") + std::strerror(ENOENT) : std::string()));
    OnPlayEnd();
}

void CPipe::FillPlaybackBuffer(CBuffer* buffer)
{
    bool ended = false;
    {
        std::lock_guard lock(m_readerLock);
        if (m_reader == nullptr) {
            buffer->m_length = 0;
            return;
        }
        if (!m_reader->Read(buffer)) {
            // No more data, or a failed read: the buffer's length is 0 and the player ends.
            delete m_reader;
            m_reader = nullptr;
            ended = true;
        }
    }
    if (ended) OnPlayEnd();
}

void CPipe::StopPlayback()
{
    m_player.Stop();
    std::lock_guard lock(m_readerLock);
    delete m_reader;
    m_reader = nullptr;
}
