#pragma once
// One open audio stream, for playback or capture, and the backend that opens them.
//
// A Device belongs to one I/O thread: every call except wake() must come from the thread that
// uses the device (the wave services' service thread). wake() may be called from any thread.
// Units: every count is in frames (see pcm_format.h) unless the name says _bytes or _ms.

#include "platform/audio/pcm_format.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform::audio {

enum class Direction { playback, capture };

enum class DeviceStatus {
    ok,
    woken,       // a blocking call returned early because wake() was called
    no_device,   // no such device, or no sound server/card answers
    busy,        // the device is in use
    bad_format,  // the device does not take this format
    failed,      // any other failure of the device or of its library
};

// A status and a readable English text: what we tried, and the library's own words.
struct DeviceError {
    DeviceStatus status = DeviceStatus::ok;
    std::string text;
    bool ok() const { return status == DeviceStatus::ok; }
};

// Result of a write or read: the frames moved, and why it stopped when it moved none.
struct Transfer {
    std::uint32_t frames = 0;
    DeviceError error;
};

// One snapshot of a device's state.
struct DeviceState {
    bool running = false;  // frames are being played or captured now
    bool paused = false;
    std::uint64_t transferredFrames = 0;  // written (playback) or read (capture) since open or drop
    std::uint32_t delayFrames = 0;        // playback: written and not yet heard; capture: captured, not read
    std::uint32_t bufferFrames = 0;       // capacity of the device's buffer
    std::uint32_t periodFrames = 0;       // the device moves sound in steps of this many frames
    std::uint32_t xruns = 0;              // underruns (playback) or overruns (capture) recovered so far
    std::uint64_t lostFrames = 0;         // capture: frames captured but lost to overruns since open
};

class Device {
public:
    virtual ~Device() = default;

    virtual PcmFormat format() const = 0;
    virtual Direction direction() const = 0;

    // Playback. Blocks until the device can take at least one frame (or wake() is called, or it
    // fails), then takes as many of `frames` as fit without blocking again. Returns the frames
    // taken; 0 with status woken after wake(). A device that was dropped or drained starts again
    // with this call. Underruns and suspends are recovered inside; the gap is not reported here.
    virtual Transfer write(const void* data, std::uint32_t frames) = 0;

    // Capture. Starts the capture on first use; blocks until at least one frame was captured (or
    // wake() / failure), then reads up to `frames`. Overruns are recovered inside.
    virtual Transfer read(void* data, std::uint32_t frames) = 0;

    // Makes the blocking call in progress (or, if none, the next one) return at once with status
    // woken. Any thread.
    virtual void wake() = 0;

    // Holds (true) or resumes (false) the stream where it is, losing nothing. Fails with status
    // failed when the device cannot pause; the caller then simply stops writing.
    virtual DeviceError pause(bool hold) = 0;

    // Discards what is queued (playback) or captured and not read; the stream stops and starts
    // again with the next write or read. delayFrames and transferredFrames become 0.
    virtual DeviceError drop() = 0;

    // Playback: blocks until everything written has been heard (or wake()), then stops the
    // stream; the next write starts it again. Capture: same as drop().
    virtual DeviceError drain() = 0;

    // Sleeps up to `maxMs`, or less when wake() is called (a virtual device with a driven
    // clock also returns when its clock moves). Used to watch the delay go down when there is
    // nothing to write: the caller knows from the delay when the next frame it waits for is heard.
    virtual void waitForProgress(std::uint32_t maxMs) = 0;

    virtual DeviceState state() = 0;
};

// Opens devices. The wave services ask the current backend (audio/backend.h) at each open.
// open() and query() may be called from any thread; a backend serialises them itself.
class Backend {
public:
    virtual ~Backend() = default;

    // A new stream in the given direction and format, or null with *error set (never throws).
    virtual std::unique_ptr<Device> open(Direction direction, const PcmFormat& format, DeviceError* error) = 0;

    // Whether open() would accept the format, without starting a stream.
    virtual DeviceError query(Direction direction, const PcmFormat& format) = 0;
};

}  // namespace platform::audio
