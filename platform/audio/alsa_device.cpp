// The ALSA driver: plain device I/O on one PCM, opened non-blocking so that every wait is ours
// and can be cut short by wake().
//
// Every failing ALSA call goes through alsaFailure() (the library's text and what we tried), and
// every transfer error through recover() (underrun, overrun, suspend) before it is reported.

#include "platform/audio/backend.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace platform::audio {
namespace {

// Buffer and period the driver asks for; the device may round them. The buffer is what can be
// written ahead: long enough to ride out a slow feeder, short enough that a reset is prompt.
constexpr unsigned kBufferUs = 100000;
constexpr unsigned kPeriodUs = 20000;
// How long a blocking call sleeps between looks at the device and the wake flag.
constexpr int kPollMs = 5;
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
    case ECONNREFUSED: return DeviceStatus::no_device;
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
    return std::to_string(f.rate_hz) + " Hz, " + std::to_string(f.channels) + " channel(s), " +
           std::to_string(f.bits_per_sample) + " bits";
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

// Opens `name` and narrows its hardware parameters to `format`; with `apply`, installs them.
// Leaves the open handle in `handle` on success.
DeviceError openPcm(const std::string& name, Direction dir, const PcmFormat& format, bool apply, PcmHandle& handle,
                    snd_pcm_uframes_t* bufferFrames, bool* canPause)
{
    installQuietErrorHandler();
    const std::string device = "ALSA device \"" + name + "\"";
    const std::string which = dir == Direction::playback ? "playback" : "capture";
    if (!format.isValid() || alsaFormat(format.bits_per_sample) == SND_PCM_FORMAT_UNKNOWN)
        return {DeviceStatus::bad_format, device + ": no PCM layout for " + describe(format)};
    if (int err = snd_pcm_open(&handle.pcm, name.c_str(), alsaStream(dir), SND_PCM_NONBLOCK); err < 0) {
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
    if (int err = snd_pcm_hw_params_set_format(pcm, hw.p, alsaFormat(format.bits_per_sample)); err < 0)
        return alsaFailure(err, refused + " (sample format)", DeviceStatus::bad_format);
    if (int err = snd_pcm_hw_params_set_channels(pcm, hw.p, format.channels); err < 0)
        return alsaFailure(err, refused + " (channels)", DeviceStatus::bad_format);
    if (int err = snd_pcm_hw_params_set_rate(pcm, hw.p, format.rate_hz, 0); err < 0)
        return alsaFailure(err, refused + " (rate)", DeviceStatus::bad_format);
    if (!apply) return {};

    unsigned bufferUs = kBufferUs;
    unsigned periodUs = kPeriodUs;
    snd_pcm_hw_params_set_buffer_time_near(pcm, hw.p, &bufferUs, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm, hw.p, &periodUs, nullptr);
    if (int err = snd_pcm_hw_params(pcm, hw.p); err < 0)
        return alsaFailure(err, refused + " (setting the parameters)", DeviceStatus::bad_format);
    snd_pcm_hw_params_get_buffer_size(hw.p, bufferFrames);
    *canPause = snd_pcm_hw_params_can_pause(hw.p) == 1;
    // The stream starts with the first frame written, so that a short sound is heard too.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (int err = snd_pcm_sw_params_current(pcm, sw); err < 0)
        return alsaFailure(err, device + ": software parameters");
    snd_pcm_sw_params_set_start_threshold(pcm, sw, dir == Direction::playback ? 1 : *bufferFrames + 1);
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

    DeviceError open()
    {
        snd_pcm_uframes_t buffer = 0;
        DeviceError e = openPcm(m_name, m_dir, m_format, true, m_handle, &buffer, &m_canPause);
        m_bufferFrames = static_cast<std::uint32_t>(buffer);
        return e;
    }

    PcmFormat format() const override { return m_format; }
    Direction direction() const override { return m_dir; }

    Transfer write(const void* data, std::uint32_t frames) override
    {
        for (;;) {
            if (takeWake()) return woken();
            const snd_pcm_sframes_t n = snd_pcm_writei(pcm(), data, frames);
            if (n >= 0) {
                m_transferred += static_cast<std::uint64_t>(n);
                if (n > 0) noteWrite();
                return Transfer{static_cast<std::uint32_t>(n), {}};
            }
            if (n == -EAGAIN) {
                waitReady();
                continue;
            }
            if (int err = recover(static_cast<int>(n)); err < 0) return {0, alsaFailure(err, what("write to"))};
        }
    }

    Transfer read(void* data, std::uint32_t frames) override
    {
        for (;;) {
            if (takeWake()) return woken();
            if (snd_pcm_state(pcm()) == SND_PCM_STATE_PREPARED) {
                if (int err = snd_pcm_start(pcm()); err < 0) return {0, alsaFailure(err, what("start"))};
            }
            const snd_pcm_sframes_t n = snd_pcm_readi(pcm(), data, frames);
            if (n > 0) {
                m_transferred += static_cast<std::uint64_t>(n);
                return Transfer{static_cast<std::uint32_t>(n), {}};
            }
            if (n == 0 || n == -EAGAIN) {
                waitReady();
                continue;
            }
            if (int err = recover(static_cast<int>(n)); err < 0) return {0, alsaFailure(err, what("read from"))};
        }
    }

    void wake() override
    {
        {
            std::lock_guard lock(m_wakeMutex);
            m_woken = true;
        }
        m_wakeSignal.notify_all();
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
        noteWrite();  // the played-out estimate starts again from here
        return {};
    }

    DeviceError drop() override
    {
        m_transferred = 0;
        m_paused = false;
        if (int err = snd_pcm_drop(pcm()); err < 0) return alsaFailure(err, what("drop"));
        if (int err = snd_pcm_prepare(pcm()); err < 0) return alsaFailure(err, what("prepare"));
        return {};
    }

    DeviceError drain() override
    {
        if (m_dir == Direction::playback) {
            while (delayFrames() > 0) {
                if (takeWake()) return woken().error;
                sleepOrWake(kPollMs);
            }
        }
        return drop();
    }

    void waitForProgress(std::uint32_t max_ms) override
    {
        sleepOrWake(static_cast<int>(std::min<std::uint32_t>(max_ms, kPollMs)));
        takeWake();
    }

    DeviceState state() override
    {
        DeviceState s;
        const snd_pcm_state_t st = snd_pcm_state(pcm());
        s.running = st == SND_PCM_STATE_RUNNING;
        s.paused = m_paused;
        s.transferred_frames = m_transferred;
        s.delay_frames = delayFrames();
        s.buffer_frames = m_bufferFrames;
        s.xruns = m_xruns;
        return s;
    }

private:
    snd_pcm_t* pcm() const { return m_handle.pcm; }
    std::string what(const char* action) const { return std::string(action) + " ALSA device \"" + m_name + "\""; }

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

    std::uint32_t delayFrames()
    {
        snd_pcm_sframes_t d = 0;
        int err = snd_pcm_delay(pcm(), &d);
        if (err < 0) {
            recover(err);  // an underrun means everything written was played
            return 0;
        }
        if (d <= 0) return 0;
        if (m_dir == Direction::playback && !m_paused) {
            // Some servers keep reporting their latency after the stream ran dry.
            const auto idle = std::chrono::steady_clock::now() - m_lastWrite;
            const auto played = std::chrono::milliseconds(m_delayAtLastWrite * 1000 / m_format.rate_hz);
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

    void waitReady()
    {
        const int r = snd_pcm_wait(pcm(), kPollMs);
        if (r < 0) recover(r);
    }

    bool takeWake()
    {
        std::lock_guard lock(m_wakeMutex);
        return std::exchange(m_woken, false);
    }
    void sleepOrWake(int ms)
    {
        std::unique_lock lock(m_wakeMutex);
        m_wakeSignal.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_woken; });
    }
    Transfer woken() const { return {0, {DeviceStatus::woken, what("woken while using")}}; }

    const std::string m_name;
    const Direction m_dir;
    const PcmFormat m_format;
    PcmHandle m_handle;
    std::uint32_t m_bufferFrames = 0;
    bool m_canPause = false;
    bool m_paused = false;
    std::uint64_t m_transferred = 0;
    std::uint32_t m_xruns = 0;
    std::chrono::steady_clock::time_point m_lastWrite = std::chrono::steady_clock::now();
    std::uint64_t m_delayAtLastWrite = 0;

    std::mutex m_wakeMutex;  // guards m_woken; the only state touched by other threads
    std::condition_variable m_wakeSignal;
    bool m_woken = false;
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
        snd_pcm_uframes_t buffer = 0;
        bool canPause = false;
        return openPcm(m_name, direction, format, false, handle, &buffer, &canPause);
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
