#pragma once
// The playback thread: asks m_callback to fill three buffers, hands them to the default output,
// and refills each buffer the device has played until the callback leaves one empty. Then the
// buffers still queued play to their end and the device closes after the last one.
//
// Threads:
// - Start, the constructor and the destructor run on the window thread; the first three fills
//   run there, inside Start.
// - OnWOM_DONE, and with it every later fill, runs on the playback thread.
// - Stop runs on either; it never waits for the playback thread.
// Locks: m_deviceLock guards the device handle, m_queuedBuffers and m_starting, and is held
// across the clearing of m_playing and the reset; OnWOM_DONE queues a refilled buffer only under
// it and while m_playing is set, so nothing is queued behind a reset. The callback runs with no
// lock held; a buffer that comes back while Start is still filling waits until Start is done,
// so the fills follow each other in the order the buffers play. Start never waits for the
// playback thread.
// Ownership: a played buffer's block (new[]) outlives its header: each refill queues it under a
// new header. Whoever retires a buffer (the playback thread) releases the block and the header.

#include "sound/SoundBase.h"
#include "sound/SoundDataCallback.h"

#include "platform/mm/wave.h"
#include "platform/thread/message_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class CBuffer;

class CSoundOut : public platform::thread::MessageThread, public CSoundBase {
public:
    static constexpr int kQueuedAtStart = 3;

    // Starts the thread at once.
    CSoundOut();
    // Stops a playback, waits until every buffer is back, then ends the thread.
    ~CSoundOut() override;

    // Cuts the playback at once: clears m_playing and resets the device, which gives back every
    // queued buffer; the device closes when the last one is retired. Also cuts the end of a
    // playback whose data has run out and whose last buffers are still playing.
    virtual void Stop();
    // Opens the default output in `format` (null: the current one) and queues three buffers
    // filled by the callback (an empty one too: it comes back at once). False when already
    // playing, without callback or owner, while buffers of the previous playback are still out,
    // or when the device cannot be opened.
    virtual bool Start(const WAVEFORMATEX* format);

    // Handler of MM_WOM_DONE: a buffer has been played (or given back by a reset).
    void OnWOM_DONE(std::uintptr_t device, std::intptr_t header);
    // Fetches the text of a failed device call and traces it with its context.
    void ReportWaveOutError(platform::mm::MMRESULT code, const char* context);

    bool IsPlaying() const { return m_playing.load(); }
    std::int32_t QueuedBuffers() const;
    bool IsDeviceOpen() const;
    // Waits until the device has been closed after the last buffer came back (or none was
    // out), at most `timeoutMs`. False on time-out.
    bool WaitUntilIdle(int timeoutMs) const;

    // Set by the owner before the first Start.
    SoundDataCallback m_callback = nullptr;
    void* m_owner = nullptr;
    // Called with m_owner on the playback thread, with no lock held, once per playback, when the
    // device went away while it played (the sound server ended): it takes no more buffers, the
    // playback has stopped and every buffer is back. May be null.
    void (*m_deviceLost)(void* owner) = nullptr;
    // The device's words when it went away during the last playback; empty otherwise.
    std::string LostReason() const;

protected:
    bool initInstance() override;
    void onMessage(const platform::thread::ThreadMessage& message) override;

private:
    // The caller holds m_deviceLock. Queues the buffer's block and length under a new header;
    // returns the count before it was added (or 0 when no header could be made). On failure the
    // block is released.
    std::int32_t AddOutputBufferToQueue(CBuffer* buffer);
    // The caller holds m_deviceLock: closes the device when nothing is out and nothing plays.
    void CloseIfDone();
    // The caller holds m_deviceLock: ends a playback that has no buffer left out, then closes.
    void EndIfNothingQueued();

    std::atomic<bool> m_playing{false};
    platform::mm::HWAVEOUT m_hWaveOut = nullptr;  // guarded by m_deviceLock
    std::atomic<platform::thread::ThreadId> m_threadId{0};
    std::int32_t m_queuedBuffers = 0;  // guarded by m_deviceLock
    std::string m_lostReason;          // guarded by m_deviceLock: see LostReason
    bool m_lostUntold = false;         // guarded by m_deviceLock: m_deviceLost is still to be called

    mutable std::mutex m_deviceLock;
    mutable std::condition_variable m_idle;  // with m_deviceLock: the device closed
    bool m_starting = false;                 // guarded: Start is still queueing
    std::condition_variable m_startDone;     // with m_deviceLock: m_starting went false
};
