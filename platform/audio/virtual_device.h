#pragma once
// A backend of virtual devices: no hardware, paced by a clock.
//
// Clock: in Pacing::driven mode time moves only when a test calls advanceFrames()/advanceMs();
// in Pacing::real_time mode a thread of the backend moves it with the steady clock. Each step
// moves every open, running, unpaused device by the same time, counted in its own frames.
//
// Playback: write() copies frames into the device's buffer (bufferFrames, default 1/10 s, in
// periods as the ALSA driver's: see setPeriodFrames) and blocks while it is full; each clock step consumes frames from
// the buffer and appends them to the device's record of what was heard. A stream that runs dry and is written again
// later has a gap: the gap is recorded as silence and counted in underruns/underrunFrames. drain() and drop() end the
// stream without a gap.
//
// Capture: a stream starts at its first read(); each clock step produces frames of a sine tone
// (phase-continuous over the whole stream), or of what the playback devices heard in the same
// step (loopback, when the formats match; silence otherwise), or silence. The buffer holds two
// seconds by default, as the ALSA driver's; frames not read within the buffer's size are lost
// (overrun) and counted in the state's lostFrames.
//
// Threads: every function may be called from any thread; one mutex inside guards all state.
//
// Use in a test:
//   platform::audio::VirtualBackend backend;               // driven clock
//   platform::audio::ScopedBackend use(backend);           // the wave services open from it
//   ... waveOutOpen / waveOutWrite ...
//   backend.advanceMs(100);                                // 100 ms of sound are heard
//   auto rec = backend.record(Direction::playback);        // the last playback device opened
//   rec.heardBytes                                        // what it played, in order

#include "platform/audio/device.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

// What one virtual device did, copied out at the moment it is asked for. Kept after close.
struct VirtualRecord {
    Direction direction = Direction::playback;
    PcmFormat format;
    bool open = false;
    bool running = false;
    bool paused = false;
    bool waiting = false;  // a thread waits in one of the device's calls now
    std::uint32_t bufferFrames = 0;
    std::uint32_t periodFrames = 0;
    std::uint32_t delayFrames = 0;     // buffered now
    std::uint64_t writtenFrames = 0;   // playback: accepted by write() since open
    std::uint64_t readFrames = 0;      // capture: handed out by read() since open
    std::uint64_t underruns = 0;       // playback gaps
    std::uint64_t underrunFrames = 0;  // silence frames inserted by the gaps
    std::uint64_t overrunFrames = 0;   // capture frames lost
    std::uint32_t drops = 0;
    std::uint32_t drains = 0;
    std::vector<std::uint8_t> heardBytes;  // playback: every frame consumed by the clock
};

class VirtualBackend : public Backend {
public:
    enum class Pacing { driven, real_time };
    enum class CaptureSource { tone, loopback, silence };

    explicit VirtualBackend(Pacing pacing = Pacing::driven);
    ~VirtualBackend() override;
    VirtualBackend(const VirtualBackend&) = delete;
    VirtualBackend& operator=(const VirtualBackend&) = delete;

    // --- clock (driven mode; in real_time mode these add to the real time) ---
    void advanceFrames(std::uint64_t frames);  // every device moves this many of its own frames
    void advanceMs(std::uint64_t ms);          // every device moves ms × rate / 1000 frames (exact over steps)
    // The point where the clock's last step has had all its effect: every device whose thread
    // waited in it (write, read, drain, waitForProgress) when the clock last moved has had that
    // thread come back to wait in it again, or has closed. A thread that did not wait in its
    // device at that step is not waited for: the step cannot have woken it. So "the clock moved,
    // and nothing happened" is a fact to test, not a guess after a sleep. False when that took
    // longer than `timeoutMs`.
    bool waitUntilSettled(std::uint32_t timeoutMs = 5000);

    // --- how devices opened from now on behave ---
    void setBufferFrames(std::uint32_t frames);  // 0: the default (playback 1/10 s, capture 2 s)
    // The period the device reports, at most its buffer. 0: the default, the buffer split as
    // the ALSA driver asks (buffer_sizes.h): playback a quarter of the buffer, capture a
    // twentieth.
    void setPeriodFrames(std::uint32_t frames);
    void setCaptureSource(CaptureSource source);
    void setTone(double frequencyHz, double amplitude);  // amplitude 0..1 of full scale
    void setCanPause(bool canPause);
    // Formats query() and open() accept; default: every PcmFormat::isValid() format.
    void setAcceptedBits(std::vector<std::uint16_t> bits);

    // --- failures, for the error paths ---
    // Every open() fails with this status until cleared with std::nullopt.
    void setOpenFailure(std::optional<DeviceStatus> status);
    // write() (read() for capture) fails with status failed once a device has moved this many
    // frames; std::nullopt: never.
    void setTransferFailureAfter(std::optional<std::uint64_t> frames);

    // --- what happened ---
    std::size_t openedCount(Direction direction) const;  // devices opened so far
    // The record of the index-th device opened in that direction; default: the last one.
    // An empty record (format all 0) when there is no such device.
    VirtualRecord record(Direction direction, std::optional<std::size_t> index = std::nullopt) const;

    // Backend
    std::unique_ptr<Device> open(Direction direction, const PcmFormat& format, DeviceError* error) override;
    DeviceError query(Direction direction, const PcmFormat& format) override;

    struct Shared;  // the state the devices share with the backend

private:
    std::shared_ptr<Shared> m_shared;
};

}  // namespace platform::audio
