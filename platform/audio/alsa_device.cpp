// The ALSA driver: plain device I/O on one PCM, opened non-blocking so that every wait is ours.
// A blocking call sleeps in poll() on the PCM's own descriptors (ready when the device can take
// or give a period) and on an eventfd that wake() writes, so a steady stream costs a few
// wake-ups per period and a reset, pause or close is answered at once.
//
// Every failing ALSA call goes through alsaFailure() (the library's text and what we tried), and
// every transfer error through recover() (underrun, overrun, suspend) before it is reported.

#include "platform/audio/backend.h"
#include "platform/audio/buffer_sizes.h"
#include "platform/audio/sample_codec.h"
#include "platform/trace/trace.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::audio {
namespace {

// A wait on the device that is not answered within this long looks at the device again (a
// server that went away may leave the descriptors silent).
constexpr int kLongestWaitMs = 1000;
// A playback stream that has not been written for its delay plus this long is taken to have
// played out, whatever delay it still reports.
constexpr std::chrono::milliseconds kPlayedOutMargin{500};

// Our texts are the reports; ALSA's own messages to stderr would only repeat them.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void installQuietErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&quietAlsaErrors); });
}

DeviceStatus statusOf(int err)
{
    switch (-err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ECONNREFUSED:  // a sound server's socket with nobody behind it
    case EHOSTDOWN:     // PipeWire's plugin: no PipeWire server runs
    case ECONNRESET: return DeviceStatus::no_device;
    case EBUSY: return DeviceStatus::busy;
    default: return DeviceStatus::failed;
    }
}

// The one helper for ALSA failures.
DeviceError alsaFailure(int err, const std::string& what, DeviceStatus status)
{
    return {status, what + ": " + snd_strerror(err)};
}
DeviceError alsaFailure(int err, const std::string& what)
{
    return alsaFailure(err, what, statusOf(err));
}

snd_pcm_format_t alsaFormat(std::uint16_t bits)
{
    switch (bits) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    case 32: return SND_PCM_FORMAT_S32_LE;
    default: return SND_PCM_FORMAT_UNKNOWN;
    }
}

std::string describe(const PcmFormat& f)
{
    return std::to_string(f.rateHz) + " Hz, " + std::to_string(f.channels) + " channel(s), " +
           std::to_string(f.bitsPerSample) + " bits";
}

snd_pcm_stream_t alsaStream(Direction d)
{
    return d == Direction::playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
}

// An open PCM handle that closes itself.
struct PcmHandle {
    snd_pcm_t* pcm = nullptr;
    PcmHandle() = default;
    PcmHandle(const PcmHandle&) = delete;
    PcmHandle& operator=(const PcmHandle&) = delete;
    ~PcmHandle()
    {
        if (pcm) snd_pcm_close(pcm);
    }
};

struct HwParams {
    snd_pcm_hw_params_t* p = nullptr;
    HwParams() { snd_pcm_hw_params_malloc(&p); }
    ~HwParams() { snd_pcm_hw_params_free(p); }
};

// What a device granted.
struct Granted {
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    bool canPause = false;
};

// A size the device refused, or gave otherwise than asked: traced with ALSA's words, for a
// stream that then moves its sound at another pace than the one asked for.
void traceRefusedSize(const std::string& device, const char* what, int err, unsigned asked)
{
    if (err < 0) traceWarning("%s: %s of %u us refused: %s", device.c_str(), what, asked, snd_strerror(err));
}
void traceGivenSize(const std::string& device, const char* what, unsigned asked, unsigned given)
{
    if (given != asked) trace("%s: %s of %u us asked, %u us given", device.c_str(), what, asked, given);
}

// Asks for the direction's buffer and period (buffer_sizes.h). Capture must hold at least its
// buffer time when the device can: a smaller buffer is taken only when a larger one is refused.
void requestSizes(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, Direction dir, const std::string& device)
{
    const BufferRequest want = dir == Direction::playback ? kPlaybackRequest : kCaptureRequest;
    unsigned periodUs = want.periodUs;
    int err = snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, nullptr);
    traceRefusedSize(device, "period", err, want.periodUs);
    unsigned bufferUs = want.bufferUs;
    if (dir == Direction::capture) {
        HwParams trial;
        if (trial.p) {
            snd_pcm_hw_params_copy(trial.p, hw);
            if (snd_pcm_hw_params_set_buffer_time_min(pcm, trial.p, &bufferUs, nullptr) == 0 &&
                snd_pcm_hw_params_set_buffer_time_first(pcm, trial.p, &bufferUs, nullptr) == 0) {
                snd_pcm_hw_params_copy(hw, trial.p);
                return;
            }
        }
        bufferUs = want.bufferUs;
    }
    err = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, nullptr);
    traceRefusedSize(device, "buffer", err, want.bufferUs);
}

// What openPcm does once the device takes the format: stop there (a query), or set the
// parameters and prepare the stream for use.
enum class PcmOpen { query_only, for_use };

// Opens `name` and narrows its hardware parameters to `format`; for use, also installs them with
// the buffer and period asked for, fills `granted` and prepares the stream. The open handle is
// left in `handle`, which closes it, whether this succeeds or not.

DeviceError openPcm(const std::string& name, Direction dir, const PcmFormat& format, PcmOpen purpose, PcmHandle& handle,
                    Granted* granted)
{
    installQuietErrorHandler();
    const std::string device = "ALSA device \"" + name + "\"";
    const std::string which = dir == Direction::playback ? "playback" : "capture";
    if (!format.isValid() || alsaFormat(format.bitsPerSample) == SND_PCM_FORMAT_UNKNOWN)
        return {DeviceStatus::bad_format, device + ": no PCM layout for " + describe(format)};
    int err = snd_pcm_open(&handle.pcm, name.c_str(), alsaStream(dir), SND_PCM_NONBLOCK);
    if (err == -ENOENT) {
        // The name is not in the configuration as alsa-lib last read it. Its hooks decide what
        // "default" is when it is read (PulseAudio's: only while a server runs), and it is read
        // again when a library frees it (GStreamer's ALSA elements do): read while the server
        // was gone, it would name no device until the next read. Read now, for now.
        snd_config_update_free_global();
        err = snd_pcm_open(&handle.pcm, name.c_str(), alsaStream(dir), SND_PCM_NONBLOCK);
    }
    if (err < 0) {
        handle.pcm = nullptr;
        return alsaFailure(err, "cannot open " + device + " for " + which);
    }
    HwParams hw;
    if (!hw.p) return {DeviceStatus::failed, device + ": out of memory"};
    snd_pcm_t* pcm = handle.pcm;
    if (int err = snd_pcm_hw_params_any(pcm, hw.p); err < 0)
        return alsaFailure(err, device + ": no hardware parameters");
    const std::string refused = device + " does not take " + describe(format);
    if (int err = snd_pcm_hw_params_set_access(pcm, hw.p, SND_PCM_ACCESS_RW_INTERLEAVED); err < 0)
        return alsaFailure(err, refused + " (interleaved access)", DeviceStatus::bad_format);
    if (int err = snd_pcm_hw_params_set_format(pcm, hw.p, alsaFormat(format.bitsPerSample)); err < 0)
        return alsaFailure(err, refused + " (sample format)", DeviceStatus::bad_format);
    if (int err = snd_pcm_hw_params_set_channels(pcm, hw.p, format.channels); err < 0)
        return alsaFailure(err, refused + " (channels)", DeviceStatus::bad_format);
    if (int err = snd_pcm_hw_params_set_rate(pcm, hw.p, format.rateHz, 0); err < 0)
        return alsaFailure(err, refused + " (rate)", DeviceStatus::bad_format);
    if (purpose == PcmOpen::query_only) return {};

    requestSizes(pcm, hw.p, dir, device);
    if (int err = snd_pcm_hw_params(pcm, hw.p); err < 0)
        return alsaFailure(err, refused + " (setting the parameters)", DeviceStatus::bad_format);
    snd_pcm_hw_params_get_buffer_size(hw.p, &granted->bufferFrames);
    snd_pcm_hw_params_get_period_size(hw.p, &granted->periodFrames, nullptr);
    granted->periodFrames = std::clamp<snd_pcm_uframes_t>(granted->periodFrames, 1, granted->bufferFrames);
    granted->canPause = snd_pcm_hw_params_can_pause(hw.p) == 1;
    const BufferRequest want = dir == Direction::playback ? kPlaybackRequest : kCaptureRequest;
    // In whole frames, which is what the device moves (its times in microseconds may be a range).
    const auto usOf = [&](snd_pcm_uframes_t frames) {
        return static_cast<unsigned>(std::uint64_t{frames} * 1000000u / format.rateHz);
    };
    traceGivenSize(device, "period", want.periodUs, usOf(granted->periodFrames));
    traceGivenSize(device, "buffer", want.bufferUs, usOf(granted->bufferFrames));
    // The stream starts with the first frame written, so that a short sound is heard too; the
    // descriptors are ready when a period can be moved.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (int err = snd_pcm_sw_params_current(pcm, sw); err < 0)
        return alsaFailure(err, device + ": software parameters");
    if (int err =
            snd_pcm_sw_params_set_start_threshold(pcm, sw, dir == Direction::playback ? 1 : granted->bufferFrames + 1);
        err < 0)
        return alsaFailure(err, device + ": start threshold");
    if (int err = snd_pcm_sw_params_set_avail_min(pcm, sw, granted->periodFrames); err < 0)
        return alsaFailure(err, device + ": wake-up threshold (avail_min)");
    if (int err = snd_pcm_sw_params(pcm, sw); err < 0) return alsaFailure(err, device + ": software parameters");
    if (int err = snd_pcm_prepare(pcm); err < 0) return alsaFailure(err, device + ": prepare");
    return {};
}

class AlsaDevice final : public Device {
public:
    AlsaDevice(std::string name, Direction dir, PcmFormat format)
        : m_name(std::move(name)), m_dir(dir), m_format(format)
    {
    }
    ~AlsaDevice() override
    {
        if (m_wakeFd >= 0) ::close(m_wakeFd);
    }
    AlsaDevice(const AlsaDevice&) = delete;
    AlsaDevice& operator=(const AlsaDevice&) = delete;

    DeviceError open()
    {
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0) return {DeviceStatus::failed, what("open") + ": no event descriptor for its waits"};
        Granted granted;
        if (DeviceError e = openPcm(m_name, m_dir, m_format, PcmOpen::for_use, m_handle, &granted); !e.ok()) return e;
        m_bufferFrames = static_cast<std::uint32_t>(granted.bufferFrames);
        m_periodFrames = static_cast<std::uint32_t>(granted.periodFrames);
        m_canPause = granted.canPause;
        const int count = snd_pcm_poll_descriptors_count(pcm());
        if (count < 0) return alsaFailure(count, what("poll"));
        m_fds.resize(static_cast<std::size_t>(count) + 1);
        return {};
    }

    PcmFormat format() const override { return m_format; }
    Direction direction() const override { return m_dir; }

    Transfer write(const void* data, std::uint32_t frames) override
    {
        for (;;) {
            if (takeWake()) return woken();
            if (snd_pcm_state(pcm()) == SND_PCM_STATE_PREPARED) {
                m_startedAt = std::chrono::steady_clock::now();
                m_writtenSinceStart = 0;
            }
            const std::uint32_t allowed = startAllowance(frames);
            if (allowed == 0) {
                sleepOrWake(msOf(m_periodFrames / 4) + 1);
                continue;
            }
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm(), data, allowed);
            if (n > 0) m_xrunUnmoved = false;
            if (n >= 0) {
                m_transferred += static_cast<std::uint64_t>(n);
                m_writtenSinceStart += static_cast<std::uint64_t>(n);
                if (n > 0) noteWrite();
                return Transfer{static_cast<std::uint32_t>(n), {}};
            }
            if (n == -EAGAIN) {
                if (int err = waitReady(); err < 0) return {0, alsaFailure(err, what("wait for"))};
                continue;
            }
            if (DeviceError gone = brokenAgain(static_cast<int>(n), "write to"); !gone.ok()) return {0, gone};
            if (int err = recover(static_cast<int>(n)); err < 0) return {0, alsaFailure(err, what("write to"))};
        }
    }

    Transfer read(void* data, std::uint32_t frames) override
    {
        for (;;) {
            if (takeWake()) return woken();
            if (snd_pcm_state(pcm()) == SND_PCM_STATE_PREPARED) {
                if (int err = snd_pcm_start(pcm()); err < 0) return {0, alsaFailure(err, what("start"))};
                m_captureStart = std::chrono::steady_clock::now();
                m_readSinceStart = 0;
            }
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm(), data, frames);
            if (n > 0) {
                m_xrunUnmoved = false;
                m_transferred += static_cast<std::uint64_t>(n);
                m_readSinceStart += static_cast<std::uint64_t>(n);
                return Transfer{static_cast<std::uint32_t>(n), {}};
            }
            if (n == 0 || n == -EAGAIN) {
                if (int err = waitReady(); err < 0) return {0, alsaFailure(err, what("wait for"))};
                continue;
            }
            if (DeviceError gone = brokenAgain(static_cast<int>(n), "read from"); !gone.ok()) return {0, gone};
            if (n == -EPIPE) countCaptureLoss();
            if (int err = recover(static_cast<int>(n)); err < 0) return {0, alsaFailure(err, what("read from"))};
        }
    }

    void wake() override
    {
        const std::uint64_t one = 1;
        // A full counter (never reached) still reads as woken.
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
    }

    DeviceError pause(bool hold) override
    {
        if (!m_canPause) return {DeviceStatus::failed, what("pause") + ": the device cannot pause"};
        const snd_pcm_state_t st = snd_pcm_state(pcm());
        // Only a running stream can be held, and only a held one resumed; otherwise nothing plays
        // and there is nothing to hold.
        if ((hold && st == SND_PCM_STATE_RUNNING) || (!hold && st == SND_PCM_STATE_PAUSED)) {
            if (int err = snd_pcm_pause(pcm(), hold ? 1 : 0); err < 0) return alsaFailure(err, what("pause"));
        }
        m_paused = hold;
        if (!hold) padForRestart();
        noteWrite();  // the played-out estimate starts again from here
        return {};
    }

    DeviceError drop() override
    {
        m_transferred = 0;
        m_padFrames = 0;
        m_paused = false;
        if (int err = snd_pcm_drop(pcm()); err < 0) return alsaFailure(err, what("drop"));
        if (int err = snd_pcm_prepare(pcm()); err < 0) return alsaFailure(err, what("prepare"));
        return {};
    }

    DeviceError drain() override
    {
        if (m_dir == Direction::playback) {
            // Sleeps until the last frame is due, then looks again: the delay is an estimate.
            while (const std::uint32_t delay = delayFrames()) {
                if (takeWake()) return woken().error;
                sleepOrWake(msOf(delay) + 1);
            }
        }
        return drop();
    }

    void waitForProgress(std::uint32_t maxMs) override
    {
        sleepOrWake(static_cast<int>(std::min<std::uint32_t>(maxMs, kLongestWaitMs)));
        takeWake();
    }

    DeviceState state() override
    {
        DeviceState s;
        const snd_pcm_state_t st = snd_pcm_state(pcm());
        s.running = st == SND_PCM_STATE_RUNNING;
        s.paused = m_paused;
        s.transferredFrames = m_transferred;
        s.delayFrames = delayFrames();
        s.bufferFrames = m_bufferFrames;
        s.periodFrames = m_periodFrames;
        s.xruns = m_xruns;
        s.lostFrames = m_lostFrames;
        return s;
    }

private:
    snd_pcm_t* pcm() const { return m_handle.pcm; }
    std::string what(const char* action) const { return std::string(action) + " ALSA device \"" + m_name + "\""; }
    int msOf(std::uint64_t frames) const
    {
        return static_cast<int>(std::min<std::uint64_t>(frames * 1000u / m_format.rateHz, kLongestWaitMs));
    }

    // A stream that underruns (overruns) again before a single frame moved since the last
    // recovery is not one that a prepare mends: a sound server that went away leaves PipeWire's
    // plugin failing so at every write, and recovering it again and again would spin here for
    // ever. Its failure, or ok when `err` is anything else or the first time.
    DeviceError brokenAgain(int err, const char* action)
    {
        if (err != -EPIPE) return {};
        if (!m_xrunUnmoved) {
            m_xrunUnmoved = true;
            return {};
        }
        return alsaFailure(err, what(action) + " (it breaks again as soon as it is started)", DeviceStatus::failed);
    }

    // The one recovery path: underrun/overrun (-EPIPE) and suspend (-ESTRPIPE) are mended, every
    // other error is handed back.
    int recover(int err)
    {
        if (err == -EPIPE) {
            ++m_xruns;
            return snd_pcm_prepare(pcm());
        }
        if (err == -ESTRPIPE) {
            for (int tries = 0; tries < 100; ++tries) {
                const int r = snd_pcm_resume(pcm());
                if (r != -EAGAIN) return r < 0 ? snd_pcm_prepare(pcm()) : 0;
                sleepOrWake(10);
            }
            return snd_pcm_prepare(pcm());
        }
        return err;
    }

    // A stream that has just started is given its buffer one period ahead of the clock: a sound
    // server may take all there is at the start at once, out of reach of a pause or a reset, so
    // what is written in the first moments is what a pause then could not hold.
    std::uint32_t startAllowance(std::uint32_t frames) const
    {
        if (m_writtenSinceStart >= m_bufferFrames) return frames;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_startedAt);
        const std::uint64_t due =
            static_cast<std::uint64_t>(elapsed.count()) * m_format.rateHz / 1000000u + m_periodFrames;
        if (due <= m_writtenSinceStart) return 0;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, due - m_writtenSinceStart));
    }

    // A sound server may start a resumed stream only once a whole period is buffered (PulseAudio
    // does): with less left, as at the end of a playback, the stream would stay silent for good.
    // A period of silence after it makes up the rest; it is heard after the last frame.
    void padForRestart()
    {
        const std::uint32_t delay = delayFrames();
        // The delay counts the server's own latency too, which is not in its buffer.
        if (m_dir != Direction::playback || delay >= 2 * m_periodFrames) return;
        const std::uint32_t frames = m_periodFrames;
        std::vector<std::uint8_t> silence(std::size_t{frames} * m_format.bytesPerFrame(),
                                          silenceByte(m_format.bitsPerSample));
        const snd_pcm_sframes_t n = snd_pcm_writei(pcm(), silence.data(), frames);
        if (n < 0) {
            recover(static_cast<int>(n));
            return;
        }
        m_padFrames = static_cast<std::uint32_t>(n);
    }

    // An overrun discards what the buffer held and what came while it was full; the device
    // does not say how much that was, so it is what the clock says was captured since the
    // stream started, less what was read.
    void countCaptureLoss()
    {
        const auto captured =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_captureStart);
        const std::uint64_t frames = static_cast<std::uint64_t>(captured.count()) * m_format.rateHz / 1000000u;
        if (frames > m_readSinceStart) m_lostFrames += frames - m_readSinceStart;
    }

    std::uint32_t delayFrames()
    {
        snd_pcm_sframes_t d = 0;
        int err = snd_pcm_delay(pcm(), &d);
        if (err < 0) {
            recover(err);  // an underrun means everything written was played
            return 0;
        }
        // A stream that has not started holds at most what was written to it: PipeWire's plugin
        // reports its graph's latency there too, after a drop as well.
        if (m_dir == Direction::playback && snd_pcm_state(pcm()) == SND_PCM_STATE_PREPARED)
            d = std::min<snd_pcm_sframes_t>(d, static_cast<snd_pcm_sframes_t>(m_transferred));
        // The silence after a restart (padForRestart) is not the caller's sound.
        if (d <= static_cast<snd_pcm_sframes_t>(m_padFrames)) {
            m_padFrames = 0;
            return 0;
        }
        d -= m_padFrames;
        if (m_dir == Direction::playback && !m_paused) {
            // Some servers keep reporting their latency after the stream ran dry.
            const auto idle = std::chrono::steady_clock::now() - m_lastWrite;
            const auto played = std::chrono::milliseconds(m_delayAtLastWrite * 1000 / m_format.rateHz);
            if (idle > played + kPlayedOutMargin) return 0;
        }
        return static_cast<std::uint32_t>(d);
    }

    void noteWrite()
    {
        m_lastWrite = std::chrono::steady_clock::now();
        snd_pcm_sframes_t d = 0;
        m_delayAtLastWrite = snd_pcm_delay(pcm(), &d) < 0 || d < 0 ? 0 : static_cast<std::uint64_t>(d);
    }

    // Sleeps until the device can move a period, wake() is called, or the longest wait passed.
    // A negative result is a failure of the device's descriptors.
    int waitReady()
    {
        pollfd* fds = m_fds.data();
        fds[0] = {m_wakeFd, POLLIN, 0};
        const int count = snd_pcm_poll_descriptors(pcm(), fds + 1, static_cast<unsigned>(m_fds.size() - 1));
        if (count < 0) return count;
        const int r = ::poll(fds, static_cast<nfds_t>(count) + 1, kLongestWaitMs);
        if (r < 0) return errno == EINTR ? 0 : -errno;
        if (r == 0 || (fds[0].revents & POLLIN)) return 0;  // the caller looks at the wake and the device
        unsigned short revents = 0;
        if (int err = snd_pcm_poll_descriptors_revents(pcm(), fds + 1, static_cast<unsigned>(count), &revents); err < 0)
            return err;
        // An error condition is left to the next transfer, which reports or recovers it.
        return 0;
    }

    // The wake event, taken: true when wake() was called since the last look.
    bool takeWake()
    {
        std::uint64_t count = 0;
        return ::read(m_wakeFd, &count, sizeof count) == static_cast<ssize_t>(sizeof count);
    }
    // Sleeps `ms` or until wake(); the wake stays pending for takeWake().
    void sleepOrWake(int ms)
    {
        pollfd fd{m_wakeFd, POLLIN, 0};
        ::poll(&fd, 1, std::max(ms, 0));
    }
    Transfer woken() const { return {0, {DeviceStatus::woken, what("woken while using")}}; }

    const std::string m_name;
    const Direction m_dir;
    const PcmFormat m_format;
    PcmHandle m_handle;
    std::vector<pollfd> m_fds;  // the wake event, then the PCM's descriptors
    std::uint32_t m_bufferFrames = 0;
    std::uint32_t m_periodFrames = 0;
    bool m_canPause = false;
    bool m_paused = false;
    std::uint64_t m_transferred = 0;
    std::uint32_t m_xruns = 0;
    bool m_xrunUnmoved = false;  // an xrun was recovered and no frame has moved since (brokenAgain)
    std::uint64_t m_lostFrames = 0;
    std::uint32_t m_padFrames = 0;                      // playback: silence of padForRestart not yet heard
    std::chrono::steady_clock::time_point m_startedAt;  // playback: the stream's start
    std::uint64_t m_writtenSinceStart = 0;
    std::chrono::steady_clock::time_point m_captureStart;
    std::uint64_t m_readSinceStart = 0;
    std::chrono::steady_clock::time_point m_lastWrite = std::chrono::steady_clock::now();
    std::uint64_t m_delayAtLastWrite = 0;

    int m_wakeFd = -1;  // eventfd: the only state other threads touch (wake() writes it)
};

class AlsaBackend final : public Backend {
public:
    explicit AlsaBackend(std::string name) : m_name(std::move(name)) {}

    std::unique_ptr<Device> open(Direction direction, const PcmFormat& format, DeviceError* error) override
    {
        std::lock_guard lock(m_mutex);
        auto device = std::make_unique<AlsaDevice>(m_name, direction, format);
        DeviceError e = device->open();
        if (error) *error = e;
        return e.ok() ? std::move(device) : nullptr;
    }

    DeviceError query(Direction direction, const PcmFormat& format) override
    {
        std::lock_guard lock(m_mutex);
        PcmHandle handle;
        Granted granted;
        return openPcm(m_name, direction, format, PcmOpen::query_only, handle, &granted);
    }

private:
    std::mutex m_mutex;  // serialises opens: alsa-lib's configuration loading is not thread-safe
    const std::string m_name;
};

}  // namespace

std::unique_ptr<Backend> makeAlsaBackend(const std::string& pcmName)
{
    return std::make_unique<AlsaBackend>(pcmName);
}

}  // namespace platform::audio
