// Virtual devices paced by a clock; see virtual_device.h.
//
// Lock: Shared::mutex guards every field of Shared and of every Stream. Shared::changed is
// signalled whenever the clock moves, a stream changes or a stream is woken.

#include "platform/audio/virtual_device.h"

#include "platform/audio/buffer_sizes.h"
#include "platform/audio/sample_codec.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <numbers>
#include <thread>

namespace platform::audio {
namespace {

// A gap longer than this is counted in full but recorded only up to this many frames of silence,
// so that a long idle stream does not grow the record without bound.
constexpr std::uint64_t kMaxRecordedGapFrames = 1u << 20;

// One opened stream. The backend's list and the VirtualDevice both hold it, so its record can
// still be read after the device is closed. The settings from canPause down are copied from Shared
// in open(), and a later setter call does not reach a stream that is already open.
struct Stream {
    VirtualRecord rec;                    // rec.heardBytes is the playback record
    std::deque<std::uint8_t> buffer;      // playback: written, not heard; capture: captured, not read
    std::uint64_t transferredFrames = 0;  // since open or drop
    // Only a later write turns this into an underrun; drop() and drain() forget it, because
    // silence after the end of a sound is not a fault.
    std::uint64_t pendingGapFrames = 0;   // playback ran dry this long while running
    // Frame-based steps leave this alone; only advanceUs() adds to it.
    std::uint64_t clockUs = 0;            // time this stream has been moved by advanceMs/real time
    std::uint64_t toneIndex = 0;          // frames of tone produced so far: the phase
    bool woken = false;
    bool unsettled = false;  // the clock moved it while it waited; it has not waited again since
    bool canPause = true;
    double toneHz = 440.0;
    double toneAmplitude = 0.5;
    VirtualBackend::CaptureSource source = VirtualBackend::CaptureSource::tone;
    std::optional<std::uint64_t> failAfter;

    std::uint32_t bytesPerFrame() const { return rec.format.bytesPerFrame(); }
    // The buffer is filled and emptied in whole frames, so the division leaves no remainder. It
    // cannot divide by zero, as open() refuses a format that is not valid.
    std::uint32_t bufferedFrames() const { return static_cast<std::uint32_t>(buffer.size() / bytesPerFrame()); }
    std::uint64_t movedFrames() const
    {
        // These totals run for the whole life of the stream. transferredFrames would not do for
        // the injected failure, since drop() and drain() set it back to 0.
        return rec.direction == Direction::playback ? rec.writtenFrames : rec.readFrames;
    }
};

}  // namespace

// State common to the backend and its devices. Each device holds a shared_ptr to it, so the mutex
// and the streams outlive the backend if a device does; by then nothing moves the clock.
struct VirtualBackend::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::condition_variable settled;  // a stream's thread has come back to wait
    std::uint64_t steps = 0;          // clock steps so far; waitForProgress watches it

    // 0 here and in periodFrames means that open() works out a value from the format.
    std::uint32_t bufferFrames = 0;
    std::uint32_t periodFrames = 0;
    CaptureSource source = CaptureSource::tone;
    double toneHz = 440.0;
    double toneAmplitude = 0.5;
    bool canPause = true;
    std::vector<std::uint16_t> acceptedBits{8, 16, 24, 32};
    std::optional<DeviceStatus> openFailure;
    std::optional<std::uint64_t> failAfter;

    std::vector<std::shared_ptr<Stream>> playbacks;
    std::vector<std::shared_ptr<Stream>> captures;

    bool stopping = false;  // ends the real-time thread
    std::thread ticker;

    // Moves every stream by `frames_of(stream)` frames. Caller holds mutex.
    template <typename FramesOf>
    void step(FramesOf framesOf)
    {
        // What the playback streams heard in this step, for loopback: the first open one's.
        std::vector<std::uint8_t> loop;
        // Until a playback stream moves, this keeps rate 0, which equals no format open() accepts,
        // so a loopback capture then gets silence. Playbacks are stepped before captures so that
        // the sound is ready to copy.
        PcmFormat loopFormat;
        for (auto& s : playbacks) {
            if (!s->rec.open) continue;
            // Asked before the pause and running checks, so the clock of an open playback goes on
            // while it is held or stopped. The frames of that time are skipped, not made up later.
            const std::uint64_t n = framesOf(*s);
            if (n == 0 || s->rec.paused || !s->rec.running) continue;
            const std::uint64_t take = std::min<std::uint64_t>(n, s->bufferedFrames());
            const auto takeBytes = static_cast<std::size_t>(take * s->bytesPerFrame());
            auto& heard = s->rec.heardBytes;
            // An index rather than an iterator, because the insert may reallocate the vector.
            const std::size_t before = heard.size();
            heard.insert(heard.end(), s->buffer.begin(), s->buffer.begin() + takeBytes);
            s->buffer.erase(s->buffer.begin(), s->buffer.begin() + takeBytes);
            // With a step of 480 frames and 300 buffered, 300 are heard and 180 are added to the
            // gap. Several dry steps in a row add up to one gap.
            s->pendingGapFrames += n - take;
            if (loop.empty()) {
                loop.assign(heard.begin() + before, heard.end());
                // Padded to the full step, so a stream that ran dry is looped back as sound
                // followed by silence. As n is not 0, loop is no longer empty afterwards, even if
                // nothing was heard, and later playbacks leave it alone.
                loop.resize(n * s->bytesPerFrame(), silenceByte(s->rec.format.bitsPerSample));
                loopFormat = s->rec.format;
            }
        }
        for (auto& s : captures) {
            if (!s->rec.open || !s->rec.running || s->rec.paused) continue;
            const std::uint64_t n = framesOf(*s);
            const PcmFormat& f = s->rec.format;
            const std::uint32_t bytesPerSample = f.bytesPerSample();
            // Starts as silence, which stays wherever neither the tone nor the loopback below
            // writes.
            std::vector<std::uint8_t> frames(n * s->bytesPerFrame(), silenceByte(f.bitsPerSample));
            if (s->source == CaptureSource::tone) {
                // toneIndex carries over from step to step, so the sine has no jump at a step
                // boundary. For 1000 Hz at a rate of 48000, index 12 gives a phase of pi/2, the
                // peak.
                for (std::uint64_t i = 0; i < n; ++i, ++s->toneIndex) {
                    const double phase =
                        2.0 * std::numbers::pi * s->toneHz * static_cast<double>(s->toneIndex) / f.rateHz;
                    const double v = s->toneAmplitude * std::sin(phase);
                    // Every channel gets the same value. In 16-bit stereo, frame 3 of channel 1
                    // lies at byte (3 * 2 + 1) * 2 = 14.
                    for (std::uint32_t c = 0; c < f.channels; ++c)
                        encodeSample(v, f.bitsPerSample, &frames[(i * f.channels + c) * bytesPerSample]);
                }
            } else if (s->source == CaptureSource::loopback && loopFormat == f) {
                // The two streams may differ by a frame in a timed step, as each rounds its own
                // clock. The shorter length is copied, and any rest of the capture stays silent.
                std::copy_n(loop.begin(), std::min(loop.size(), frames.size()), frames.begin());
            }
            s->buffer.insert(s->buffer.end(), frames.begin(), frames.end());
            const std::size_t cap = static_cast<std::size_t>(s->rec.bufferFrames) * s->bytesPerFrame();
            // The oldest sound goes first. With room for 1000 frames, 900 held and 200 new, the
            // first 100 are erased and overrunFrames grows by 100.
            if (s->buffer.size() > cap) {
                const std::size_t excess = s->buffer.size() - cap;
                s->buffer.erase(s->buffer.begin(), s->buffer.begin() + excess);
                s->rec.overrunFrames += excess / s->bytesPerFrame();
            }
        }
        // Only a stream whose thread was waiting is marked. It counts as unsettled until that
        // thread waits again or the device is closed, which is what waitUntilSettled() relies on.
        for (auto* list : {&playbacks, &captures})
            for (auto& s : *list)
                s->unsettled = s->rec.waiting;
        // Counted before the notify, so that waitForProgress() can tell a clock step from other
        // signals on the same condition.
        ++steps;
        changed.notify_all();
    }

    // Caller holds mutex.
    bool settledNow() const
    {
        for (const auto* list : {&playbacks, &captures})
            for (const auto& s : *list)
                if (s->unsettled) return false;
        return true;
    }

    // Takes the mutex itself, so the caller must not hold it.
    void advanceUs(std::uint64_t us)
    {
        std::lock_guard lock(mutex);
        step([us](Stream& s) {
            const std::uint64_t rate = s.rec.format.rateHz;
            // The step is the difference of two rounded totals, so rounding errors do not add up.
            // At 44100 Hz, steps of 1 ms give 44 frames nine times and then 45, which makes 441
            // after 10 ms.
            const std::uint64_t before = s.clockUs * rate / 1000000u;
            s.clockUs += us;
            return s.clockUs * rate / 1000000u - before;
        });
    }
};

namespace {

// The device handed out by open(). It keeps no state of its own: its calls work on the Stream
// under the shared mutex, and the blocking ones sleep until step(), wake() or another change
// signals them.
class VirtualDevice final : public Device {
public:
    VirtualDevice(std::shared_ptr<VirtualBackend::Shared> shared, std::shared_ptr<Stream> stream)
        : m_shared(std::move(shared)), m_stream(std::move(stream))
    {
    }

    ~VirtualDevice() override
    {
        // The stream stays in the backend's list with its record, but step() skips it from now on.
        std::lock_guard lock(m_shared->mutex);
        m_stream->rec.open = false;
        m_stream->rec.running = false;
        // Without this, waitUntilSettled() would wait until its timeout for a thread that no
        // longer uses the stream.
        m_stream->unsettled = false;
        m_stream->buffer.clear();
        m_shared->changed.notify_all();
        m_shared->settled.notify_all();
    }

    // Read without the lock, as is the direction: open() sets both before the device exists and
    // nothing changes them afterwards.
    PcmFormat format() const override { return m_stream->rec.format; }
    Direction direction() const override { return m_stream->rec.direction; }

    Transfer write(const void* data, std::uint32_t frames) override
    {
        std::unique_lock lock(m_shared->mutex);
        Stream& s = *m_stream;
        std::uint32_t space = 0;
        for (;;) {
            // Checked on every pass and before the space, so a wake or an injected failure ends
            // the call even when there is room. A pending wake comes first; the failure is then
            // reported by the next call.
            if (Transfer t; takeWake(t) || injectedFailure(t, "write")) return t;
            space = s.rec.bufferFrames - s.bufferedFrames();
            // A write of 0 frames does not block, but it still goes through the steps below: it
            // settles a pending gap and sets the stream running.
            if (space > 0 || frames == 0) break;
            waitForChange(lock);
        }
        std::uint64_t take = std::min<std::uint64_t>(frames, space);
        // With a limit of 1000, 900 frames written and 480 offered, 100 are taken and the next
        // call fails. The difference cannot go below zero, as injectedFailure() has already
        // returned once the limit is reached.
        if (s.failAfter) take = std::min(take, *s.failAfter - s.movedFrames());
        // A gap means that the buffer ran empty, so its silence belongs in the record after all
        // that was heard and before the new frames. The whole gap counts as one underrun.
        if (s.pendingGapFrames > 0) {
            ++s.rec.underruns;
            s.rec.underrunFrames += s.pendingGapFrames;
            const std::uint64_t recorded = std::min(s.pendingGapFrames, kMaxRecordedGapFrames);
            s.rec.heardBytes.insert(s.rec.heardBytes.end(), recorded * s.bytesPerFrame(),
                                    silenceByte(s.rec.format.bitsPerSample));
            s.pendingGapFrames = 0;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        s.buffer.insert(s.buffer.end(), bytes, bytes + take * s.bytesPerFrame());
        s.rec.running = true;
        s.rec.writtenFrames += take;
        s.transferredFrames += take;
        m_shared->changed.notify_all();
        return Transfer{static_cast<std::uint32_t>(take), {}};
    }

    Transfer read(void* data, std::uint32_t frames) override
    {
        std::unique_lock lock(m_shared->mutex);
        Stream& s = *m_stream;
        // Set before waiting, because step() produces frames only for a running capture; otherwise
        // the wait below would never see any.
        s.rec.running = true;
        std::uint32_t avail = 0;
        for (;;) {
            if (Transfer t; takeWake(t) || injectedFailure(t, "read")) return t;
            avail = s.bufferedFrames();
            if (avail > 0 || frames == 0) break;
            waitForChange(lock);
        }
        std::uint64_t take = std::min<std::uint64_t>(frames, avail);
        // The same cut at the failure limit as in write(), here counted in frames read.
        if (s.failAfter) take = std::min(take, *s.failAfter - s.movedFrames());
        const std::size_t bytes = take * s.bytesPerFrame();
        std::copy_n(s.buffer.begin(), bytes, static_cast<std::uint8_t*>(data));
        s.buffer.erase(s.buffer.begin(), s.buffer.begin() + bytes);
        s.rec.readFrames += take;
        s.transferredFrames += take;
        return Transfer{static_cast<std::uint32_t>(take), {}};
    }

    void wake() override
    {
        std::lock_guard lock(m_shared->mutex);
        // The flag stays set until a blocking call or waitForProgress() clears it, so a wake that
        // comes before the wait is not lost. Several wakes before one call count as one.
        m_stream->woken = true;
        m_shared->changed.notify_all();
    }

    DeviceError pause(bool hold) override
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_stream->canPause) return {DeviceStatus::failed, "virtual device: this device cannot pause"};
        // step() passes over a held stream, so its buffer keeps its frames. A write can still fill
        // the free space, then blocks until the stream is resumed or woken.
        m_stream->rec.paused = hold;
        m_shared->changed.notify_all();
        return {};
    }

    DeviceError drop() override
    {
        std::lock_guard lock(m_shared->mutex);
        Stream& s = *m_stream;
        s.buffer.clear();
        s.pendingGapFrames = 0;
        // Only the count since the last drop restarts; writtenFrames and readFrames in the record
        // go on.
        s.transferredFrames = 0;
        s.rec.running = false;
        ++s.rec.drops;
        m_shared->changed.notify_all();
        return {};
    }

    DeviceError drain() override
    {
        std::unique_lock lock(m_shared->mutex);
        Stream& s = *m_stream;
        if (s.rec.direction == Direction::capture) {
            // drop() locks the same mutex, which is not recursive, so it must be released first.
            lock.unlock();
            return drop();
        }
        // The buffer empties only as the clock moves. A woken drain returns here with the stream
        // still running and its queue kept.
        for (;;) {
            if (Transfer t; takeWake(t)) return t.error;
            if (s.buffer.empty()) break;
            waitForChange(lock);
        }
        // The last step may reach past the final frame; that rest is not an underrun.
        s.pendingGapFrames = 0;
        s.transferredFrames = 0;
        s.rec.running = false;
        ++s.rec.drains;
        return {};
    }

    void waitForProgress(std::uint32_t maxMs) override
    {
        std::unique_lock lock(m_shared->mutex);
        // Remembered under the lock, so that any step after this point ends the wait, while a
        // signal without a step or a wake does not.
        const std::uint64_t steps = m_shared->steps;
        beginWait();
        m_shared->changed.wait_for(lock, std::chrono::milliseconds(maxMs),
                                   [&] { return m_shared->steps != steps || m_stream->woken; });
        m_stream->rec.waiting = false;
        // A wake is used up here without being reported, since this call returns nothing.
        m_stream->woken = false;
    }

    DeviceState state() override
    {
        std::lock_guard lock(m_shared->mutex);
        const Stream& s = *m_stream;
        DeviceState st;
        st.running = s.rec.running;
        st.paused = s.rec.paused;
        st.transferredFrames = s.transferredFrames;
        st.delayFrames = s.bufferedFrames();
        st.bufferFrames = s.rec.bufferFrames;
        st.periodFrames = s.rec.periodFrames;
        st.lostFrames = s.rec.direction == Direction::capture ? s.rec.overrunFrames : 0;
        // A capture records how many frames were lost, not how many times, so this is 1 once
        // anything was lost and 0 before.
        st.xruns = static_cast<std::uint32_t>(s.rec.direction == Direction::playback ? s.rec.underruns
                                                                                     : (s.rec.overrunFrames > 0));
        return st;
    }

private:
    // Caller holds the mutex. The stream's thread is back to wait: whatever the clock's last
    // step made it do is done (see VirtualBackend::waitUntilSettled).
    void beginWait()
    {
        m_stream->rec.waiting = true;
        m_stream->unsettled = false;
        m_shared->settled.notify_all();
    }
    void waitForChange(std::unique_lock<std::mutex>& lock)
    {
        beginWait();
        // No condition is given, so this may return for another stream's change or for no reason.
        // Callers must loop and test their own condition again.
        m_shared->changed.wait(lock);
        m_stream->rec.waiting = false;
    }
    // Uses up the wake, so one wake() ends one call. Caller holds the mutex.
    bool takeWake(Transfer& t)
    {
        if (!m_stream->woken) return false;
        m_stream->woken = false;
        t.error = {DeviceStatus::woken, "virtual device: woken"};
        return true;
    }
    // The limit is not cleared, so once it is reached, every later transfer fails too. A limit of
    // 0 fails the first one. Caller holds the mutex.
    bool injectedFailure(Transfer& t, const char* what)
    {
        const Stream& s = *m_stream;
        if (!s.failAfter || s.movedFrames() < *s.failAfter) return false;
        t.error = {DeviceStatus::failed, std::string("virtual device: ") + what + " failed (injected failure)"};
        return true;
    }

    std::shared_ptr<VirtualBackend::Shared> m_shared;
    std::shared_ptr<Stream> m_stream;
};

}  // namespace

// With real-time pacing a thread moves the clock by the time that has passed; otherwise the
// streams move only through advanceFrames() and advanceMs().
VirtualBackend::VirtualBackend(Pacing pacing) : m_shared(std::make_shared<Shared>())
{
    if (pacing == Pacing::real_time) {
        // A plain pointer is enough, because the destructor joins the thread before it lets go of
        // m_shared.
        Shared* shared = m_shared.get();
        shared->ticker = std::thread([shared] {
            auto last = std::chrono::steady_clock::now();
            std::unique_lock lock(shared->mutex);
            while (!shared->stopping) {
                // wait_for on the same condition the devices use: woken early by any change, so
                // the step is taken from the measured time, not from the nominal period.
                shared->changed.wait_for(lock, std::chrono::milliseconds(2));
                const auto now = std::chrono::steady_clock::now();
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now - last).count();
                // last is left as it is, so a short wait is not lost: 400 microseconds now are
                // part of what the next pass measures.
                if (us < 1000) continue;
                last = now;
                // advanceUs() locks the mutex itself, so holding it here would deadlock.
                lock.unlock();
                shared->advanceUs(static_cast<std::uint64_t>(us));
                lock.lock();
            }
        });
    }
}

VirtualBackend::~VirtualBackend()
{
    if (m_shared->ticker.joinable()) {
        {
            // The ticker tests stopping with the mutex held, so it is set under the mutex. The
            // lock must be gone before the join, as the ticker needs it to leave its wait.
            std::lock_guard lock(m_shared->mutex);
            m_shared->stopping = true;
        }
        m_shared->changed.notify_all();
        m_shared->ticker.join();
    }
}

// Moves every stream by the same number of frames, whatever its rate, and leaves the time-based
// clocks untouched.
void VirtualBackend::advanceFrames(std::uint64_t frames)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->step([frames](Stream&) { return frames; });
}

// Each stream moves by its own rate: from a fresh clock, 10 ms are 480 frames at 48000 Hz and 441
// at 44100 Hz.
void VirtualBackend::advanceMs(std::uint64_t ms)
{
    m_shared->advanceUs(ms * 1000u);
}

// Called after an advance, this returns true once each stream that was waiting at the last step
// waits again or is closed, and false on timeout. A thread that was not waiting at that step is
// not waited for.
bool VirtualBackend::waitUntilSettled(std::uint32_t timeoutMs)
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->settled.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [&] { return m_shared->settledNow(); });
}

// As with the other stream settings, this counts for streams opened afterwards. 0 brings back the
// default.
void VirtualBackend::setBufferFrames(std::uint32_t frames)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->bufferFrames = frames;
}

void VirtualBackend::setPeriodFrames(std::uint32_t frames)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->periodFrames = frames;
}

void VirtualBackend::setCaptureSource(CaptureSource source)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->source = source;
}

void VirtualBackend::setTone(double frequencyHz, double amplitude)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->toneHz = frequencyHz;
    m_shared->toneAmplitude = amplitude;
}

void VirtualBackend::setCanPause(bool canPause)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->canPause = canPause;
}

void VirtualBackend::setAcceptedBits(std::vector<std::uint16_t> bits)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->acceptedBits = std::move(bits);
}

// Read by query() on each call, so it makes both query() and open() fail until it is set to
// nullopt.
void VirtualBackend::setOpenFailure(std::optional<DeviceStatus> status)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->openFailure = status;
}

// Each stream opened afterwards counts its own frames against this limit, and drop() does not
// restart the count.
void VirtualBackend::setTransferFailureAfter(std::optional<std::uint64_t> frames)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->failAfter = frames;
}

// Closed streams count too, as they are not removed from the lists.
std::size_t VirtualBackend::openedCount(Direction direction) const
{
    std::lock_guard lock(m_shared->mutex);
    return direction == Direction::playback ? m_shared->playbacks.size() : m_shared->captures.size();
}

VirtualRecord VirtualBackend::record(Direction direction, std::optional<std::size_t> index) const
{
    std::lock_guard lock(m_shared->mutex);
    const auto& list = direction == Direction::playback ? m_shared->playbacks : m_shared->captures;
    // Without an index the latest stream is meant. An empty list gives 0, which the next line
    // turns into an empty record, as it does any index past the end.
    const std::size_t i = index.value_or(list.empty() ? 0 : list.size() - 1);
    if (i >= list.size()) return VirtualRecord{};
    VirtualRecord r = list[i]->rec;
    // The stream does not keep this field up to date, so it is filled in on the copy.
    r.delayFrames = list[i]->bufferedFrames();
    return r;
}

DeviceError VirtualBackend::query(Direction, const PcmFormat& format)
{
    std::lock_guard lock(m_shared->mutex);
    // The injected failure comes before the format check, so it is reported even for a format that
    // would be refused.
    if (m_shared->openFailure) return {*m_shared->openFailure, "virtual device: cannot be opened (injected failure)"};
    const auto& bits = m_shared->acceptedBits;
    if (!format.isValid() || std::find(bits.begin(), bits.end(), format.bitsPerSample) == bits.end())
        return {DeviceStatus::bad_format, "virtual device: format not accepted"};
    return {};
}

std::unique_ptr<Device> VirtualBackend::open(Direction direction, const PcmFormat& format, DeviceError* error)
{
    // query() takes and releases the mutex itself, so it must run before the lock below.
    if (DeviceError e = query(direction, format); !e.ok()) {
        if (error) *error = e;
        return nullptr;
    }
    std::lock_guard lock(m_shared->mutex);
    auto s = std::make_shared<Stream>();
    s->rec.direction = direction;
    s->rec.format = format;
    s->rec.open = true;
    // By default a capture holds what the ALSA driver asks for; a playback a tenth of a second.
    const std::uint32_t defaultFrames = direction == Direction::capture
                                            ? framesOf(kCaptureRequest.bufferUs, format.rateHz)
                                            : std::max(1u, format.rateHz / 10);
    s->rec.bufferFrames = m_shared->bufferFrames ? m_shared->bufferFrames : defaultFrames;
    const BufferRequest& request = direction == Direction::capture ? kCaptureRequest : kPlaybackRequest;
    // Keeps the proportion of the real request. A default capture at 48000 Hz has 96000 frames and
    // a period of 4800. The product is taken in 64 bits, as 96000 * 100000 does not fit in 32.
    const std::uint64_t share = std::uint64_t{s->rec.bufferFrames} * request.periodUs / request.bufferUs;
    // A small buffer can round the share to 0: 3 playback frames give 0.75, so the period becomes
    // 1. The buffer is at least one frame, which keeps the bounds in order.
    s->rec.periodFrames = std::clamp<std::uint32_t>(
        m_shared->periodFrames ? m_shared->periodFrames : static_cast<std::uint32_t>(share), 1, s->rec.bufferFrames);
    s->canPause = m_shared->canPause;
    s->toneHz = m_shared->toneHz;
    s->toneAmplitude = m_shared->toneAmplitude;
    s->source = m_shared->source;
    s->failAfter = m_shared->failAfter;
    (direction == Direction::playback ? m_shared->playbacks : m_shared->captures).push_back(s);
    if (error) *error = {};
    return std::make_unique<VirtualDevice>(m_shared, std::move(s));
}

}  // namespace platform::audio
