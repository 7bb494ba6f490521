#include "platform/mm/wave_stream.h"

#include "platform/mm/wave_header_flags.h"
#include "platform/mm/wave_level.h"
#include "platform/trace/trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

namespace platform::mm::detail {
namespace {

// Headers smaller than this are not headers of ours: 32 bytes is the record's size on the
// platform the callers were first written for; sizeof(WAVEHDR) is larger here.
constexpr std::uint32_t kMinHeaderSize = 32;
// How long a command waits for the service thread; it answers within a device poll, so this is
// reached only if the device hangs.
constexpr std::chrono::seconds kCommandTimeout{5};
// When the oldest header is due but the device does not say it was heard yet (its delay is an
// estimate), the service looks again after this long, doubling up to the longest.
constexpr std::uint32_t kRecheckMs = 2;
constexpr std::uint32_t kLongestRecheckMs = 8;
// Input reads at most this many of the device's periods at a time.
constexpr std::uint64_t kReadPeriods = 4;

MMRESULT checkHeader(const WAVEHDR* h, std::uint32_t size)
{
    if (!h || size < kMinHeaderSize) return MMSYSERR_INVALPARAM;
    if (!h->lpData && h->dwBufferLength > 0) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

}  // namespace

WaveStream::WaveStream(std::unique_ptr<audio::Device> device, std::shared_ptr<WaveNotifier> notifier)
    : m_direction(device->direction()), m_bytesPerFrame(device->format().bytesPerFrame()),
      m_rateHz(device->format().rateHz), m_periodFrames(std::max(1u, device->state().periodFrames)),
      m_device(std::move(device)), m_notifier(std::move(notifier))
{
}

WaveStream::~WaveStream()
{
    if (m_service.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
            poke();
        }
        m_service.join();
    }
}

bool WaveStream::startService()
{
    try {
        m_service = std::thread([this] { serviceLoop(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WaveStream::notify(std::uint32_t message)
{
    if (m_notifier) m_notifier->push(message, nullptr);
}

// ---- caller side ----

MMRESULT WaveStream::prepare(WAVEHDR* header, std::uint32_t headerSize)
{
    if (MMRESULT r = checkHeader(header, headerSize)) return r;
    std::lock_guard lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    if (!isQueued(header)) changeHeaderFlags(*header, WHDR_PREPARED, 0);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::unprepare(WAVEHDR* header, std::uint32_t headerSize)
{
    if (MMRESULT r = checkHeader(header, headerSize)) return r;
    std::lock_guard lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    if (isQueued(header)) return WAVERR_STILLPLAYING;
    changeHeaderFlags(*header, 0, WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::queue(WAVEHDR* header, std::uint32_t headerSize)
{
    if (MMRESULT r = checkHeader(header, headerSize)) return r;
    std::lock_guard lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    if (!(headerFlags(*header) & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (isQueued(header)) return WAVERR_STILLPLAYING;
    // A device that failed for good (its sound server went away) takes nothing more: the owner
    // learns from this that there is no device now.
    if (m_deviceFailed) return MMSYSERR_NODRIVER;
    if (m_direction == audio::Direction::capture) header->dwBytesRecorded = 0;
    changeHeaderFlags(*header, WHDR_INQUEUE, WHDR_DONE);
    m_queuedBytes += header->dwBufferLength;
    m_queue.push_back(Entry{header, header->lpData, header->dwBufferLength, m_queuedBytes, 0});
    if (m_direction == audio::Direction::capture) {
        // A read in progress already has its room: only a service idle for want of room is woken.
        m_changed.notify_all();
        return MMSYSERR_NOERROR;
    }
    // The bytes are taken here, on the caller's thread, so that a caller refilling its headers
    // from their notices gathers the next period without waking the service for each one. Only
    // a service idle for want of sound is woken: a write waiting for room in the device takes
    // the gathered period when it comes back.
    // A failed device takes nothing: the service gives the header back at once.
    const bool hadFrame = m_gathered.size() >= m_bytesPerFrame;
    gather();
    if (m_deviceFailed || (!hadFrame && m_gathered.size() >= m_bytesPerFrame)) {
        m_changed.notify_all();
        if (!m_writing) m_device->wake();
    }
    return MMSYSERR_NOERROR;
}

std::optional<std::string> WaveStream::failure() const
{
    std::lock_guard lock(m_mutex);
    if (!m_deviceFailed) return std::nullopt;
    return m_failure;
}

MMRESULT WaveStream::pause()
{
    if (m_direction == audio::Direction::capture) return stop();
    std::unique_lock lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    m_wantPaused = true;
    return waitApplied(lock);
}

MMRESULT WaveStream::restart()
{
    std::unique_lock lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    if (m_direction == audio::Direction::capture) {
        m_wantRunning = true;
    } else {
        m_wantPaused = false;
    }
    return waitApplied(lock);
}

MMRESULT WaveStream::stop()
{
    std::unique_lock lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    if (m_direction == audio::Direction::playback) {
        m_wantPaused = true;
    } else {
        returnPartialInput();
        m_wantRunning = false;
        m_dropPending = true;
    }
    return waitApplied(lock);
}

MMRESULT WaveStream::reset()
{
    std::unique_lock lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    returnAll();
    m_queuedBytes = 0;
    m_takenBytes = 0;
    m_gathered.clear();
    m_writtenFrames = 0;
    m_delayFrames = 0;
    m_dropPending = true;
    if (m_direction == audio::Direction::capture) m_wantRunning = false;
    return waitApplied(lock);
}

MMRESULT WaveStream::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closing) return MMSYSERR_INVALHANDLE;
        if (!m_queue.empty()) return WAVERR_STILLPLAYING;
        m_closing = true;
        poke();
    }
    if (m_service.joinable()) m_service.join();
    m_device.reset();
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::position(MMTIME* time, std::uint32_t timeSize)
{
    if (!time || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    const std::uint64_t frames = m_direction == audio::Direction::playback
                                     ? m_writtenFrames - std::min<std::uint64_t>(m_delayFrames, m_writtenFrames)
                                     : m_writtenFrames;
    std::uint64_t value = frames;
    switch (time->wType) {
    case TIME_BYTES: value = frames * m_bytesPerFrame; break;
    case TIME_MS: value = frames * 1000u / m_rateHz; break;
    default: time->wType = TIME_SAMPLES; break;
    }
    time->value = static_cast<std::uint32_t>(value);
    return MMSYSERR_NOERROR;
}

MMRESULT WaveStream::loss(MMTIME* time, std::uint32_t timeSize)
{
    if (!time || timeSize < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(m_mutex);
    if (m_closing) return MMSYSERR_INVALHANDLE;
    std::uint64_t value = m_lostFrames;
    switch (time->wType) {
    case TIME_BYTES: value *= m_bytesPerFrame; break;
    case TIME_MS: value = value * 1000u / m_rateHz; break;
    default: time->wType = TIME_SAMPLES; break;
    }
    time->value = static_cast<std::uint32_t>(std::min<std::uint64_t>(value, 0xFFFFFFFFu));
    return MMSYSERR_NOERROR;
}

// ---- helpers, m_mutex held ----

bool WaveStream::isQueued(const WAVEHDR* header) const
{
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Entry& e) { return e.header == header; });
}

void WaveStream::complete(WAVEHDR* header)
{
    changeHeaderFlags(*header, WHDR_DONE, WHDR_INQUEUE);
    if (m_notifier) m_notifier->push(m_direction == audio::Direction::playback ? MM_WOM_DONE : MM_WIM_DATA, header);
}

void WaveStream::returnAll()
{
    for (const Entry& e : m_queue)
        complete(e.header);
    m_queue.clear();
    m_copied = 0;
    m_copyOffset = 0;
}

void WaveStream::returnPartialInput()
{
    if (m_queue.empty() || m_queue.front().recorded == 0) return;
    complete(m_queue.front().header);
    m_queue.pop_front();
}

// Output: copies queued bytes out of their headers, in order, until a period is gathered.
// Nothing is taken during a pause, so that a paused caller's headers stay with it.
void WaveStream::gather()
{
    if (m_wantPaused || m_deviceFailed) return;
    const std::size_t period = std::size_t{m_periodFrames} * m_bytesPerFrame;
    while (m_gathered.size() < period && m_copied < m_queue.size()) {
        const Entry& e = m_queue[m_copied];
        const std::size_t n = std::min<std::size_t>(period - m_gathered.size(), e.length - m_copyOffset);
        m_gathered.insert(m_gathered.end(), e.data + m_copyOffset, e.data + m_copyOffset + n);
        m_copyOffset += n;
        m_takenBytes += n;
        if (m_copyOffset == e.length) {
            ++m_copied;
            m_copyOffset = 0;
        }
    }
    completeHeard();
}

// Output, service thread: tops the bytes to write up to a period with whole frames of what was
// gathered. After a write the device took only in part, the next one is a whole period again, so
// the writes keep in step with the device's periods.
void WaveStream::topUpScratch()
{
    const std::size_t period = std::size_t{m_periodFrames} * m_bytesPerFrame;
    if (m_scratch.size() >= period) return;
    const std::size_t whole = m_gathered.size() / m_bytesPerFrame * m_bytesPerFrame;
    const auto n = static_cast<std::ptrdiff_t>(std::min(period - m_scratch.size(), whole));
    if (n == 0) return;
    m_scratch.insert(m_scratch.end(), m_gathered.begin(), m_gathered.begin() + n);
    m_gathered.erase(m_gathered.begin(), m_gathered.begin() + n);
}

void WaveStream::completeHeard()
{
    const std::uint64_t delay = std::min<std::uint64_t>(m_delayFrames, m_writtenFrames);
    const std::uint64_t written = m_writtenFrames * m_bytesPerFrame;
    std::uint64_t heard = written - delay * m_bytesPerFrame;
    // Less than a frame left and nothing after it: those bytes cannot be played until more
    // come, so they do not hold their header back.
    const std::uint64_t pending = m_takenBytes - std::min(m_takenBytes, written);
    if (m_copied == m_queue.size() && pending < m_bytesPerFrame) heard += pending;
    // A header whose bytes were all taken and that has another one behind it is done too: its
    // sound is the stream's now, and its block can be refilled while the device plays, so the
    // device is kept full by callers that queue only a few headers at a time. The last header
    // queued waits until it was heard: so a caller that stops when the last header is back
    // never cuts the end.
    while (m_copied > 0 &&
           (m_queue.front().endByte <= heard || (m_queue.size() > 1 && m_queue.front().endByte <= m_takenBytes))) {
        complete(m_queue.front().header);
        m_queue.pop_front();
        --m_copied;
    }
}

MMRESULT WaveStream::waitApplied(std::unique_lock<std::mutex>& lock)
{
    const std::uint64_t serial = ++m_commandSerial;
    poke();
    const bool applied =
        m_changed.wait_for(lock, kCommandTimeout, [&] { return m_appliedSerial >= serial || m_closing; });
    return applied ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

void WaveStream::poke()
{
    m_changed.notify_all();
    if (m_device) m_device->wake();
}

// ---- service thread ----

void WaveStream::serviceLoop()
{
    std::unique_lock lock(m_mutex);
    while (!m_closing) {
        if (m_appliedSerial != m_commandSerial) {
            const std::uint64_t serial = m_commandSerial;
            const bool drop = std::exchange(m_dropPending, false);
            const bool hold = m_direction == audio::Direction::playback && m_wantPaused;
            lock.unlock();
            if (drop) {
                m_device->drop();
                m_scratch.clear();
            }
            if (hold != m_held) {
                // A device that cannot pause is held by not writing to it.
                m_device->pause(hold);
                m_held = hold;
            }
            const std::uint64_t lost = m_device->state().lostFrames;
            lock.lock();
            m_lostFrames = lost;
            if (drop) m_delayFrames = 0;
            m_appliedSerial = serial;
            m_changed.notify_all();
            continue;
        }
        if (m_direction == audio::Direction::playback) {
            serviceOutput(lock);
        } else {
            serviceInput(lock);
        }
    }
}

void WaveStream::serviceOutput(std::unique_lock<std::mutex>& lock)
{
    if (m_held) {
        m_changed.wait(lock);
        return;
    }
    if (m_deviceFailed) {
        // Nothing can be played: every header comes back at once, so callers do not wait forever.
        returnAll();
        m_gathered.clear();
        m_changed.wait(lock);
        return;
    }
    gather();  // what was queued during a pause, or while the last period was being written
    topUpScratch();
    gather();  // the headers behind come back, and are refilled, while the device takes this period
    if (m_scratch.size() >= m_bytesPerFrame) {
        writeScratch(lock);
    } else if (m_queue.empty()) {
        m_changed.wait(lock);
    } else {
        waitForDevice(lock);
    }
}

void WaveStream::writeScratch(std::unique_lock<std::mutex>& lock)
{
    const std::uint32_t frames = static_cast<std::uint32_t>(m_scratch.size() / m_bytesPerFrame);
    m_writing = true;
    lock.unlock();
    const audio::Transfer t = m_device->write(levelled(frames), frames);
    const audio::DeviceState state = m_device->state();
    lock.lock();
    m_writing = false;
    if (m_dropPending) return;  // a reset came: these frames are dropped with the rest
    if (t.error.status != audio::DeviceStatus::ok && t.error.status != audio::DeviceStatus::woken) {
        traceWarning("wave out: %s", t.error.text.c_str());
        m_deviceFailed = true;
        m_failure = t.error.text;
        m_scratch.clear();
        return;
    }
    m_scratch.erase(m_scratch.begin(), m_scratch.begin() + std::size_t{t.frames} * m_bytesPerFrame);
    m_writtenFrames += t.frames;
    m_delayFrames = state.delayFrames;
    completeHeard();
}

// Everything queued is at the device: sleeps until the oldest header is due to be heard (a new
// header or a command wakes the device's wait).
void WaveStream::waitForDevice(std::unique_lock<std::mutex>& lock)
{
    const std::uint32_t waitMs = msUntilFrontHeard();
    lock.unlock();
    m_device->waitForProgress(waitMs);
    const audio::DeviceState state = m_device->state();
    lock.lock();
    if (m_dropPending) return;
    m_delayFrames = state.delayFrames;
    const std::size_t before = m_queue.size();
    completeHeard();
    m_recheckMs = m_queue.size() < before ? kRecheckMs : std::min(m_recheckMs * 2, kLongestRecheckMs);
}

// The first `frames` of m_scratch at the device's output level; m_scratch itself keeps the
// bytes as queued, so frames the device does not take now are levelled again when written.
const void* WaveStream::levelled(std::uint32_t frames)
{
    const std::uint32_t volume = waveOutVolume();
    if (volume == 0xFFFFFFFFu) return m_scratch.data();
    const std::size_t bytes = std::size_t{frames} * m_bytesPerFrame;
    m_levelled.resize(bytes);
    const audio::PcmFormat format = m_device->format();
    applyVolume(m_scratch.data(), m_levelled.data(), bytes, format.bitsPerSample, format.channels, volume);
    return m_levelled.data();
}

std::uint32_t WaveStream::msUntilFrontHeard() const
{
    const std::uint64_t endFrame = (m_queue.front().endByte + m_bytesPerFrame - 1) / m_bytesPerFrame;
    const std::uint64_t heard = m_writtenFrames - std::min<std::uint64_t>(m_delayFrames, m_writtenFrames);
    const std::uint64_t frames = endFrame > heard ? endFrame - heard : 0;
    const std::uint64_t ms = (frames * 1000u + m_rateHz - 1) / m_rateHz;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(ms, m_recheckMs));
}

void WaveStream::serviceInput(std::unique_lock<std::mutex>& lock)
{
    // Headers of no length are full at once.
    while (!m_queue.empty() && m_queue.front().length == 0) {
        complete(m_queue.front().header);
        m_queue.pop_front();
    }
    // With no header queued the frames wait in the device's own buffer, as on a sound card,
    // until the owner gives a header back: a recorder that is a moment late loses nothing.
    if (!m_wantRunning || m_deviceFailed || m_queue.empty()) {
        m_changed.wait(lock);
        return;
    }
    // Only as many frames as the queued headers hold: the rest stays in the device's buffer.
    std::uint64_t room = 0;
    for (const Entry& e : m_queue)
        room += e.length - e.recorded;
    // (Room for less than a frame can only be filled by a part of one.)
    const auto frames = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(room / m_bytesPerFrame, 1, std::uint64_t{m_periodFrames} * kReadPeriods));
    m_scratch.resize(std::size_t{frames} * m_bytesPerFrame);
    lock.unlock();
    const audio::Transfer t = m_device->read(m_scratch.data(), frames);
    const std::uint64_t lost = m_device->state().lostFrames;
    lock.lock();
    m_lostFrames = lost;
    if (m_dropPending || !m_wantRunning) return;  // stopped meanwhile: what was read is dropped
    if (t.error.status != audio::DeviceStatus::ok && t.error.status != audio::DeviceStatus::woken) {
        traceWarning("wave in: %s", t.error.text.c_str());
        m_failure = t.error.text;
        // Nothing more will be recorded: the headers come back with what they hold, and no
        // new one is taken, so the owner learns that the device is gone.
        m_deviceFailed = true;
        returnAll();
        return;
    }
    m_writtenFrames += t.frames;
    // Captured frames fill the queued headers in order; what a reset or stop leaves is lost.
    const std::size_t total = std::size_t{t.frames} * m_bytesPerFrame;
    std::size_t offset = 0;
    while (offset < total && !m_queue.empty()) {
        Entry& e = m_queue.front();
        WAVEHDR* h = e.header;
        const std::size_t n = std::min<std::size_t>(e.length - e.recorded, total - offset);
        std::memcpy(e.data + e.recorded, m_scratch.data() + offset, n);
        e.recorded += static_cast<std::uint32_t>(n);
        h->dwBytesRecorded = e.recorded;
        offset += n;
        if (e.recorded == e.length) {
            complete(h);
            m_queue.pop_front();
        }
    }
}

}  // namespace platform::mm::detail
