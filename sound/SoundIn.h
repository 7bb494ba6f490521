#pragma once
// The recording thread: records from the default input into three device buffers in
// circulation; each buffer the device has filled is handed to m_callback and given back.
//
// Threads:
// - Start, Stop, the constructor and the destructor run on the window thread (Stop may also run
//   on the recording thread itself, from inside the callback: see Stop).
// - OnWIM_DATA, and with it the callback, runs on the recording thread.
// Locks: m_deviceLock guards the device handle, m_queuedBuffers and m_closeWhenDrained, and is
// held across a reset and the clearing of m_recording; OnWIM_DATA reads m_recording under it,
// so no buffer a reset gives back is handed over or queued again. The callback runs with no
// lock held.
// Ownership: a device buffer (a WAVEHDR and its new[] block) belongs to the device while queued
// and to the recording thread when its notice arrives; that thread queues it again or releases
// both (retires it).

#include "sound/SoundBase.h"
#include "sound/SoundDataCallback.h"

#include "platform/mm/wave.h"
#include "platform/thread/message_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class CSoundIn : public platform::thread::MessageThread, public CSoundBase {
public:
    static constexpr int kQueuedAtStart = 3;

    // Starts the thread at once.
    CSoundIn();
    // Stops a running recording, waits until every buffer is back, then ends the thread.
    ~CSoundIn() override;

    // Stops recording. On the window thread: resets the device (the buffers come back, none is
    // handed over), waits 500 ms and until every buffer is retired, and closes the device. On the
    // recording thread: resets and returns at once; the device closes when its last buffer has
    // been retired, after the current notice.
    virtual void Stop();
    // Opens the default input in `format` (null: the current one), queues three buffers and
    // starts. False, with nothing running, when already running, without callback or owner,
    // while the buffers of a previous recording are still coming back, or on a device failure.
    virtual bool Start(const WAVEFORMATEX* format);

    // Handler of MM_WIM_DATA: a filled buffer (or one given back by a reset).
    void OnWIM_DATA(std::uintptr_t device, std::intptr_t header);
    // Fetches the text of a failed device call and traces it with its context; the text is
    // kept for LastErrorText.
    void ReportWaveInError(platform::mm::MMRESULT code, const char* context);
    // The text of the last failed device call ("" when none failed). Any thread.
    std::string LastErrorText() const;

    bool IsRecording() const { return m_recording.load(); }
    // Sound the input lost during the last recording, in ms, as its device counted it at Stop:
    // what came while the recording thread was held up for longer than the device's buffer
    // holds. 0 when nothing was lost.
    std::uint32_t LostMs() const { return m_lostMs.load(); }
    std::int32_t QueuedBuffers() const;
    bool IsDeviceOpen() const;
    // Waits until no device buffer is out, at most `timeoutMs`. False on time-out.
    bool WaitUntilDrained(int timeoutMs) const;

    // Set by the owner before the first Start.
    SoundDataCallback m_callback = nullptr;
    void* m_owner = nullptr;
    // Called with m_owner on the recording thread, with no lock held, when the device went away
    // during a recording (the sound server ended, the card was removed): the buffers that came
    // back were all handed over with what they held, and the recording has stopped. May be null.
    void (*m_deviceLost)(void* owner) = nullptr;

protected:
    bool initInstance() override;
    void onMessage(const platform::thread::ThreadMessage& message) override;

private:
    // The caller holds m_deviceLock. Makes one device buffer and queues it; returns the count
    // before it was added (or 0 when no header could be made).
    std::int32_t AddInputBufferToQueue();
    // Releases the block and the header and counts the buffer out.
    void RetireBuffer(platform::mm::WAVEHDR* header);
    // The caller holds m_deviceLock: closes the device once the last buffer is back, if asked.
    void CloseIfDrained();

    std::atomic<bool> m_recording{false};
    std::atomic<std::uint32_t> m_lostMs{0};
    platform::mm::HWAVEIN m_hWaveIn = nullptr;  // guarded by m_deviceLock
    std::int32_t m_queuedBuffers = 0;           // guarded by m_deviceLock
    std::atomic<platform::thread::ThreadId> m_threadId{0};

    mutable std::mutex m_deviceLock;
    mutable std::condition_variable m_drained;  // with m_deviceLock: m_queuedBuffers hit 0
    bool m_closeWhenDrained = false;            // guarded by m_deviceLock

    mutable std::mutex m_errorLock;
    std::string m_lastError;  // guarded by m_errorLock
};
