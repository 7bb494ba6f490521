#include "sound/SoundIn.h"

#include "sound/Buffer.h"
#include "sound/ThreadMessageMap.h"

#include "platform/trace/trace.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

using namespace platform::mm;
using platform::trace;

namespace {

constexpr std::uint32_t kHeaderBytes = sizeof(WAVEHDR);
// A reset gives every buffer back at once; this bound only keeps a device that never answers
// from hanging the window thread in Stop or in the destructor.
constexpr int kDrainLimitMs = 5000;

const ThreadMessageEntry<CSoundIn> kMessageMap[] = {
    {MM_WIM_DATA, &CSoundIn::OnWIM_DATA},
};

}  // namespace

CSoundIn::CSoundIn()
{
    createThread();
}

CSoundIn::~CSoundIn()
{
    if (m_recording.load()) Stop();
    if (!WaitUntilDrained(kDrainLimitMs)) trace("CSoundIn: %d buffers did not come back\n", QueuedBuffers());
    {
        std::lock_guard lock(m_deviceLock);
        if (m_hWaveIn != nullptr && waveInClose(m_hWaveIn) == MMSYSERR_NOERROR) m_hWaveIn = nullptr;
    }
    quitAndJoin();
}

bool CSoundIn::initInstance()
{
    m_threadId = platform::thread::currentThreadId();
    return true;
}

void CSoundIn::onMessage(const platform::thread::ThreadMessage& message)
{
    DispatchThreadMessage(*this, kMessageMap, message);
}

std::int32_t CSoundIn::QueuedBuffers() const
{
    std::lock_guard lock(m_deviceLock);
    return m_queuedBuffers;
}

bool CSoundIn::IsDeviceOpen() const
{
    std::lock_guard lock(m_deviceLock);
    return m_hWaveIn != nullptr;
}

bool CSoundIn::WaitUntilDrained(int timeoutMs) const
{
    std::unique_lock lock(m_deviceLock);
    return m_drained.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_queuedBuffers == 0; });
}

bool CSoundIn::Start(const WAVEFORMATEX* format)
{
    if (m_recording.load() || m_callback == nullptr || m_owner == nullptr) return false;
    // The device's notices go to this object's thread: it must have recorded its identifier.
    const platform::thread::ThreadId thread = waitUntilRunning();
    if (thread == 0) return false;

    std::lock_guard lock(m_deviceLock);
    if (m_hWaveIn != nullptr || m_queuedBuffers > 0)
        return false;  // the previous recording's buffers are still coming back
    if (format != nullptr) m_format = *format;

    WaveInNotify notify;
    notify.mode = CALLBACK_THREAD;
    notify.thread = thread;
    MMRESULT rc = waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_format, notify);
    if (rc != MMSYSERR_NOERROR) {
        m_hWaveIn = nullptr;
        ReportWaveInError(rc, "in Start()");
        return false;
    }
    m_closeWhenDrained = false;
    m_lostMs = 0;
    for (int i = 0; i < kQueuedAtStart; ++i)
        AddInputBufferToQueue();

    rc = waveInStart(m_hWaveIn);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveInError(rc, "in Start()");
        // Not left open with its buffers: they come back through the reset and are retired,
        // and the last one closes the device.
        m_closeWhenDrained = true;
        waveInReset(m_hWaveIn);
        CloseIfDrained();
        return false;
    }
    m_recording = true;
    return true;
}

std::int32_t CSoundIn::AddInputBufferToQueue()
{
    auto* header = new (std::nothrow) WAVEHDR{};
    if (header == nullptr) return 0;
    CBuffer block(BufferBytes(), false);  // the header takes the block over
    header->lpData = block.m_data;
    header->dwBufferLength = static_cast<std::uint32_t>(block.m_length);

    MMRESULT rc = block.m_data != nullptr ? waveInPrepareHeader(m_hWaveIn, header, kHeaderBytes) : MMSYSERR_NOMEM;
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveInError(rc, "in AddInputBufferToQueue()");
        delete[] header->lpData;
        delete header;
        return m_queuedBuffers;
    }
    rc = waveInAddBuffer(m_hWaveIn, header, kHeaderBytes);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveInError(rc, "in AddInputBufferToQueue()");
        waveInUnprepareHeader(m_hWaveIn, header, kHeaderBytes);
        delete[] header->lpData;
        delete header;
        return m_queuedBuffers;
    }
    return m_queuedBuffers++;
}

void CSoundIn::OnWIM_DATA(std::uintptr_t device, std::intptr_t param)
{
    auto* const handle = reinterpret_cast<HWAVEIN>(device);
    auto* const header = reinterpret_cast<WAVEHDR*>(param);
    MMRESULT rc = waveInUnprepareHeader(handle, header, kHeaderBytes);
    if (rc != MMSYSERR_NOERROR) {
        // Left as it is: neither handed over, nor queued again, nor released.
        ReportWaveInError(rc, "in OnWIM_DATA()");
        return;
    }
    trace("WIM_DATA %4d\n", static_cast<int>(header->dwBytesRecorded));

    bool handOver = false;
    {
        std::lock_guard lock(m_deviceLock);
        handOver = m_recording.load();
    }
    bool lost = false;
    if (handOver) {
        // While recording, buffers come back only when full, unless the device went away: then
        // they come back with what they hold, and only that is sound.
        const auto bytes = std::min(header->dwBytesRecorded, header->dwBufferLength);
        CBuffer buffer(header->lpData, static_cast<std::int32_t>(bytes));
        m_callback(&buffer, m_owner);

        std::lock_guard lock(m_deviceLock);
        // A Stop during the callback has reset the device: the buffer must not go back to it.
        if (m_recording.load()) {
            rc = waveInPrepareHeader(handle, header, kHeaderBytes);
            if (rc == MMSYSERR_NOERROR) {
                rc = waveInAddBuffer(handle, header, kHeaderBytes);
                if (rc == MMSYSERR_NOERROR) return;
                waveInUnprepareHeader(handle, header, kHeaderBytes);
            }
            ReportWaveInError(rc, "in OnWIM_DATA()");
            lost = rc == MMSYSERR_NODRIVER;
        }
    }
    RetireBuffer(header);
    // The device takes no buffer any more, and gave back all it had, each with what it holds:
    // the recording ends when the last of them has been handed over. Told once: Stop clears
    // m_recording.
    if (lost && QueuedBuffers() == 0) {
        Stop();
        if (m_deviceLost != nullptr) m_deviceLost(m_owner);
    }
}

void CSoundIn::RetireBuffer(WAVEHDR* header)
{
    delete[] header->lpData;
    delete header;
    std::lock_guard lock(m_deviceLock);
    if (--m_queuedBuffers == 0) m_drained.notify_all();
    CloseIfDrained();
}

void CSoundIn::CloseIfDrained()
{
    if (!m_closeWhenDrained || m_queuedBuffers > 0 || m_hWaveIn == nullptr) return;
    const MMRESULT rc = waveInClose(m_hWaveIn);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveInError(rc, "in Stop()");
        return;
    }
    m_hWaveIn = nullptr;
    m_closeWhenDrained = false;
}

void CSoundIn::Stop()
{
    {
        std::lock_guard lock(m_deviceLock);
        if (!m_recording.load()) return;
        const MMRESULT rc = waveInReset(m_hWaveIn);
        if (rc != MMSYSERR_NOERROR) {
            ReportWaveInError(rc, "in Stop()");
            return;
        }
        m_recording = false;
        MMTIME lost;
        lost.wType = TIME_MS;
        if (waveInGetLoss(m_hWaveIn, &lost, sizeof lost) == MMSYSERR_NOERROR && lost.wType == TIME_MS)
            m_lostMs = lost.value;
        if (isCurrentThread()) {
            // Inside a notice handler of this thread: the buffers the reset gave back are
            // retired only after it returns, so waiting for them here would never end.
            m_closeWhenDrained = true;
            CloseIfDrained();
            return;
        }
    }
    // The recording thread retires the buffers the reset gave back: wait for that, and no
    // longer (the window thread waits here, and a take's Stop and the program's end with it).
    if (!WaitUntilDrained(kDrainLimitMs)) trace("CSoundIn::Stop: %d buffers did not come back\n", QueuedBuffers());

    std::lock_guard lock(m_deviceLock);
    if (m_hWaveIn == nullptr) return;
    const MMRESULT rc = waveInClose(m_hWaveIn);
    if (rc != MMSYSERR_NOERROR) {
        ReportWaveInError(rc, "in Stop()");
        m_closeWhenDrained = true;  // the last buffer to come back closes it
        return;
    }
    m_hWaveIn = nullptr;
}

void CSoundIn::ReportWaveInError(MMRESULT code, const char* context)
{
    char text[100] = {};
    waveInGetErrorText(code, text, sizeof text);
    trace("CSoundIn: %s %s (%u)\n", text, context, static_cast<unsigned>(code));
    std::lock_guard lock(m_errorLock);
    m_lastError = text;
}

std::string CSoundIn::LastErrorText() const
{
    std::lock_guard lock(m_errorLock);
    return m_lastError;
}
