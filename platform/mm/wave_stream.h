#pragma once
// The front end every wave handle shares, output and input alike: the queue of headers, the
// service thread that moves their bytes to or from the device, pause, reset, position, and the
// notices. The device itself (platform/audio) only does plain I/O.
//
// Threads and locks:
// - Any thread may call the public functions; m_mutex serialises them and guards every field
//   marked "guarded".
// - The service thread (serviceLoop) is the only one that touches the device, except
//   Device::wake(). It never runs caller code, so callers may wait for it (reset, pause) even
//   from inside a completion function.
// - Notices are pushed to the WaveNotifier under m_mutex (that keeps their order) and
//   delivered by its thread with no lock held.
//
// Output: the queued bytes are gathered, on the caller's thread, into writes of one device
// period while the device plays the last one, so that the device (and a sound server behind it)
// is woken once a period however small the callers' headers are; what is gathered when the
// device has room goes at once, as at the start and the end of a playback. A header is done
// when its last frame has been heard, as far as the device's delay tells, or once the stream
// has taken all its bytes with another header queued behind it: so the device is written ahead
// by up to its own buffer even by callers that queue three small headers, and the last header
// comes back only when it was heard: the end of a playback is never cut by a reset or close
// that follows its last notice. Headers queued during a pause are taken only after it.
// Input: a header is done when it is full; stop and reset hand back the one being filled with
// the bytes recorded so far. The device is read only for as many frames as the queued headers
// have room for: with none free, the sound waits in the device's buffer (two seconds), so a
// recorder that is late gives nothing away; what the device itself lost is counted (loss).
// Headers form one byte stream: a header whose length is not a whole number of frames
// continues in the next one; a partial frame left when nothing follows is dropped.

#include "platform/audio/device.h"
#include "platform/mm/wave_notifier.h"
#include "platform/mm/wave_types.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::mm::detail {

class WaveStream {
public:
    // Takes an open device and a notifier (null for CALLBACK_NULL); starts the service thread.
    WaveStream(std::unique_ptr<audio::Device> device, std::shared_ptr<WaveNotifier> notifier);
    ~WaveStream();
    WaveStream(const WaveStream&) = delete;
    WaveStream& operator=(const WaveStream&) = delete;

    bool startService();  // false when the thread could not be started

    MMRESULT prepare(WAVEHDR* header, std::uint32_t headerSize);
    MMRESULT unprepare(WAVEHDR* header, std::uint32_t headerSize);
    MMRESULT queue(WAVEHDR* header, std::uint32_t headerSize);  // write / add buffer
    MMRESULT pause();                                           // output: hold; input: stop recording (see stop)
    MMRESULT restart();                                         // output: resume; input: start recording
    MMRESULT stop();                                            // input: stop, handing back the header being filled
    MMRESULT reset();
    // WAVERR_STILLPLAYING while headers are queued; else ends the service thread and releases
    // the device. The caller then delivers the close notice and finishes the notifier.
    MMRESULT close();
    MMRESULT position(MMTIME* time, std::uint32_t timeSize);
    // Input: frames the device captured but lost because no header had room for longer than
    // its buffer holds; since open.
    MMRESULT loss(MMTIME* time, std::uint32_t timeSize);

    // The device's words when a transfer failed for good (see m_deviceFailed); nothing before.
    std::optional<std::string> failure() const;

    // Pushes a notice without a header (open, close). Caller's thread; no lock needed.
    void notify(std::uint32_t message);
    std::shared_ptr<WaveNotifier> notifier() const { return m_notifier; }

private:
    // A queued header, with its block as it was when queued: the service reads only this copy,
    // so a caller that rewrites a queued header (against the contract) cannot make it reach
    // outside the block it queued.
    struct Entry {
        WAVEHDR* header;
        char* data;
        std::uint32_t length;
        std::uint64_t endByte;   // output: stream offset just past this header's bytes
        std::uint32_t recorded;  // input: bytes filled, copied to dwBytesRecorded
    };

    void serviceLoop();
    void serviceOutput(std::unique_lock<std::mutex>& lock);
    void writeScratch(std::unique_lock<std::mutex>& lock);
    void waitForDevice(std::unique_lock<std::mutex>& lock);
    void serviceInput(std::unique_lock<std::mutex>& lock);
    const void* levelled(std::uint32_t frames);  // service thread only
    // Caller holds m_mutex.
    bool isQueued(const WAVEHDR* header) const;
    void complete(WAVEHDR* header);
    void gather();        // output: takes queued bytes into m_gathered, up to a period
    void topUpScratch();  // output, service thread
    void completeHeard();
    void returnAll();
    void returnPartialInput();
    MMRESULT waitApplied(std::unique_lock<std::mutex>& lock);
    std::uint32_t msUntilFrontHeard() const;  // output, something queued
    void poke();                              // wakes the service thread wherever it waits

    const audio::Direction m_direction;
    const std::uint32_t m_bytesPerFrame;
    const std::uint32_t m_rateHz;
    const std::uint32_t m_periodFrames;        // output: frames per write; input: per read, times kReadPeriods
    std::unique_ptr<audio::Device> m_device;   // service thread only, except wake()
    std::shared_ptr<WaveNotifier> m_notifier;  // null: no notices
    std::thread m_service;
    std::vector<std::uint8_t> m_scratch;   // service thread only: output being written; input read
    std::vector<std::uint8_t> m_levelled;  // service thread only: m_scratch at the output level
    bool m_held = false;                   // service thread only: the device is paused
    std::uint32_t m_recheckMs = 2;         // service thread only: see msUntilFrontHeard

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;  // with m_mutex: commands for, and answers of, the service
    // guarded:
    std::deque<Entry> m_queue;             // queued headers, oldest first
    std::size_t m_copied = 0;              // output: entries whose bytes are all taken (front of m_queue)
    std::uint64_t m_copyOffset = 0;        // output: bytes of m_queue[m_copied] already taken
    std::uint64_t m_queuedBytes = 0;       // output: end of the byte stream so far
    std::uint64_t m_takenBytes = 0;        // output: end of the bytes taken out of headers so far
    std::vector<std::uint8_t> m_gathered;  // output: taken, not yet handed to the service's write
    std::uint64_t m_writtenFrames = 0;     // frames given to the device since open or reset
    std::uint32_t m_delayFrames = 0;       // the device's delay after its last call
    std::uint64_t m_lostFrames = 0;        // input: the device's count of lost frames, last seen
    std::uint64_t m_commandSerial = 0;     // bumped by every command the service must apply
    std::uint64_t m_appliedSerial = 0;
    bool m_dropPending = false;  // the service must drop the device's queued frames
    bool m_wantPaused = false;   // output: held by pause
    bool m_wantRunning = false;  // input: started
    bool m_closing = false;
    bool m_writing = false;       // output: the service is in a device write (it waits for room there)
    bool m_deviceFailed = false;  // a transfer failed for good: headers return unplayed
    std::string m_failure;        // what the device said then
};

}  // namespace platform::mm::detail
