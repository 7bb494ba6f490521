#include "sound/SoundOut.h"

#include "sound/Buffer.h"
#include "sound/ThreadMessageMap.h"

#include "platform/mm/wave_missing.h"
#include "platform/trace/trace.h"

#include <chrono>
#include <new>

using namespace platform::mm;
using platform::trace;

namespace {

constexpr std::uint32_t kHeaderBytes = sizeof(WAVEHDR);
// A reset gives every buffer back at once; this bound only keeps a device that never answers
// from hanging the window thread in the destructor.
constexpr int kDrainLimitMs = 5000;

const ThreadMessageEntry<CSoundOut> kMessageMap[] = {
    {MM_WOM_DONE, &CSoundOut::OnWOM_DONE},
};

}  // namespace

CSoundOut::CSoundOut()
{
    createThread();
}

CSoundOut::~CSoundOut()
{
    Stop();
    if (!WaitUntilIdle(kDrainLimitMs)) trace("CSoundOut: %d buffers did not come back\n", QueuedBuffers());
    quitAndJoin();
}

bool CSoundOut::initInstance()
{
    m_threadId = platform::thread::currentThreadId();
    return true;
}

void CSoundOut::onMessage(const platform::thread::ThreadMessage& message)
{
    DispatchThreadMessage(*this, kMessageMap, message);
}

std::int32_t CSoundOut::QueuedBuffers() const
{
    std::lock_guard lock(m_deviceLock);
    return m_queuedBuffers;
}

bool CSoundOut::IsDeviceOpen() const
{
    std::lock_guard lock(m_deviceLock);
    return m_hWaveOut != nullptr;
}

bool CSoundOut::WaitUntilIdle(int timeoutMs) const
{
    std::unique_lock lock(m_deviceLock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_hWaveOut == nullptr && m_queuedBuffers == 0; });
}

bool CSoundOut::Start(const WAVEFORMATEX* format)
{
    if (m_playing.load() || m_callback == nullptr || m_owner == nullptr) return false;
    const platform::thread::ThreadId thread = waitUntilRunning();
    if (thread == 0) return false;
    {
        std::lock_guard lock(m_deviceLock);
        if (m_queuedBuffers > 0 || m_hWaveOut != nullptr)
            return false;  // the previous playback's buffers are still coming back
        if (format != nullptr) m_format = *format;
        WaveOutNotify notify;
        notify.mode = CALLBACK_THREAD;
        notify.thread = thread;
        const MMRESULT rc = waveOutOpen(&m_hWaveOut, WAVE_MAPPER, &m_format, notify);
        if (rc != MMSYSERR_NOERROR) {
            m_hWaveOut = nullptr;
            ReportWaveOutError(rc, "in start()");
            return false;
        }
        m_playing = true;
        m_lostReason.clear();
        m_lostUntold = false;
        // Buffers may come back before the last one is queued: the device stays open until
        // Start is done with it.
        m_starting = true;
    }
    for (int i = 0; i < kQueuedAtStart; ++i) {
        CBuffer buffer(BufferBytes(), false);  // the block goes to the header
        m_callback(&buffer, m_owner);
        std::lock_guard lock(m_deviceLock);
        AddOutputBufferToQueue(&buffer);
    }
    std::lock_guard lock(m_deviceLock);
    m_starting = false;
    m_startDone.notify_all();
    EndIfNothingQueued();
    return true;
}

std::int32_t CSoundOut::AddOutputBufferToQueue(CBuffer* buffer)
{
    auto* header = new (std::nothrow) WAVEHDR{};
    if (header == nullptr) {
        delete[] buffer->m_data;
        return 0;
    }
    header->lpData = buffer->m_data;
    header->dwBufferLength = buffer->m_length > 0 ? static_cast<std::uint32_t>(buffer->m_length) : 0;

    MMRESULT rc = waveOutPrepareHeader(m_hWaveOut, header, kHeaderBytes);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveOutError(rc, "in AddOutputBufferToQueue()");
        delete[] header->lpData;
        delete header;
        return m_queuedBuffers;
    }
    rc = waveOutWrite(m_hWaveOut, header, kHeaderBytes);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveOutError(rc, "in AddOutputBufferToQueue()");
        // The device went away: nothing more is filled, and the owner is told once the buffers
        // still out are back.
        if (const std::optional<std::string> lost = waveOutDeviceLost(m_hWaveOut); lost && m_playing.load()) {
            m_playing = false;
            m_lostReason = *lost;
            m_lostUntold = true;
        }
        waveOutUnprepareHeader(m_hWaveOut, header, kHeaderBytes);
        delete[] header->lpData;
        delete header;
        return m_queuedBuffers;
    }
    return m_queuedBuffers++;
}

void CSoundOut::OnWOM_DONE(std::uintptr_t device, std::intptr_t param)
{
    auto* const handle = reinterpret_cast<HWAVEOUT>(device);
    auto* const header = reinterpret_cast<WAVEHDR*>(param);
    const MMRESULT rc = waveOutUnprepareHeader(handle, header, kHeaderBytes);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveOutError(rc, "in OnWOM_DONE()");
        return;
    }
    bool refill = false;
    {
        std::unique_lock lock(m_deviceLock);
        // Refills read the file after the first three fills of Start, never between them.
        m_startDone.wait(lock, [this] { return !m_starting; });
        --m_queuedBuffers;
        refill = m_playing.load();
    }
    if (refill) {
        // A short fill made the block's length shorter: later fills ask for no more than that.
        CBuffer buffer(header->lpData, static_cast<std::int32_t>(header->dwBufferLength));
        m_callback(&buffer, m_owner);

        std::unique_lock lock(m_deviceLock);
        if (buffer.m_length > 0 && m_playing.load()) {
            const std::int32_t before = m_queuedBuffers;
            AddOutputBufferToQueue(&buffer);
            trace("WOM_DONE : refill buffer\n");
            delete header;
            if (m_queuedBuffers == before) EndIfNothingQueued();  // the block was released: it cannot be queued
            const bool tell = m_lostUntold && m_queuedBuffers == 0;
            if (tell) m_lostUntold = false;
            lock.unlock();
            if (tell && m_deviceLost != nullptr) m_deviceLost(m_owner);
            return;
        }
        if (buffer.m_length <= 0 && m_playing.load()) {
            // The data has run out. The buffers still queued play to their end; the device
            // closes when the last of them is back.
            m_playing = false;
            trace("WOM_DONE : end of data\n");
        }
    }
    delete[] header->lpData;
    delete header;
    trace("WOM_DONE : remove buffer\n");
    bool tell = false;
    {
        std::lock_guard lock(m_deviceLock);
        CloseIfDone();
        tell = m_lostUntold && m_queuedBuffers == 0;
        if (tell) m_lostUntold = false;
    }
    if (tell && m_deviceLost != nullptr) m_deviceLost(m_owner);
}

std::string CSoundOut::LostReason() const
{
    std::lock_guard lock(m_deviceLock);
    return m_lostReason;
}

void CSoundOut::EndIfNothingQueued()
{
    // Buffers that could not be queued were released uncounted: with none out there is nothing
    // left to refill, so the playback ends here rather than never.
    if (m_queuedBuffers == 0 && m_playing.load()) {
        m_playing = false;
        trace("WOM_DONE : nothing queued\n");
    }
    CloseIfDone();
}

void CSoundOut::CloseIfDone()
{
    if (m_queuedBuffers > 0 || m_playing.load() || m_starting || m_hWaveOut == nullptr) return;
    const MMRESULT rc = waveOutClose(m_hWaveOut);
    if (rc != MMSYSERR_NOERROR)
        ReportWaveOutError(rc, "in stop()");
    else
        m_hWaveOut = nullptr;
    trace("waveOutClose()\n");
    m_idle.notify_all();
}

void CSoundOut::Stop()
{
    std::lock_guard lock(m_deviceLock);
    const bool draining = m_hWaveOut != nullptr && m_queuedBuffers > 0;
    if (!m_playing.load() && !draining) return;
    // Cleared before the reset, so that no buffer the reset gives back is filled again.
    m_playing = false;
    const MMRESULT rc = waveOutReset(m_hWaveOut);
    if (rc != MMSYSERR_NOERROR) ReportWaveOutError(rc, "in stop()");
    trace("waveOutReset()\n");
}

void CSoundOut::ReportWaveOutError(MMRESULT code, const char* context)
{
    char text[100] = {};
    waveOutGetErrorText(code, text, sizeof text);
    trace("CSoundOut: %s %s (%u)\n", text, context, static_cast<unsigned>(code));
}
