#pragma once
// What the wave tests share: a log of notices fed by a message thread or a completion function,
// and a player that keeps three chunks queued.

#include "platform/mm/wave.h"
#include "platform/mm/wave_header_flags.h"
#include "platform/thread/message_thread.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace wave_test {

using namespace platform::mm;

struct Notice {
    std::uint32_t message;
    std::uintptr_t handle;
    WAVEHDR* header;
};

class NoticeLog {
public:
    // Signals under the lock: a waiter may destroy the log as soon as it sees the notice.
    void add(const Notice& n)
    {
        std::lock_guard lock(m_mutex);
        m_notices.push_back(n);
        m_changed.notify_all();
    }
    bool waitFor(std::uint32_t message, std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return countLocked(message) >= count; });
    }
    std::size_t count(std::uint32_t message) const
    {
        std::lock_guard lock(m_mutex);
        return countLocked(message);
    }
    std::vector<Notice> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_notices;
    }
    std::vector<WAVEHDR*> headersOf(std::uint32_t message) const
    {
        std::vector<WAVEHDR*> v;
        for (const Notice& n : all())
            if (n.message == message) v.push_back(n.header);
        return v;
    }

private:
    std::size_t countLocked(std::uint32_t message) const
    {
        std::size_t c = 0;
        for (const Notice& n : m_notices)
            c += n.message == message;
        return c;
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Notice> m_notices;
};

// The thread-notice destination: logs each message it receives.
class NoticeThread : public platform::thread::MessageThread {
public:
    explicit NoticeThread(NoticeLog& log) : m_log(log)
    {
        createThread();
        waitUntilRunning();
    }
    ~NoticeThread() override { quitAndJoin(); }

protected:
    void onMessage(const platform::thread::ThreadMessage& m) override
    {
        m_log.add({m.message, m.wParam, reinterpret_cast<WAVEHDR*>(m.lParam)});
    }

private:
    NoticeLog& m_log;
};

enum class Mode { thread, function };

inline void logOutNotice(HWAVEOUT h, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t)
{
    reinterpret_cast<NoticeLog*>(instance)->add(
        {msg, reinterpret_cast<std::uintptr_t>(h), reinterpret_cast<WAVEHDR*>(p1)});
}
inline void logInNotice(HWAVEIN h, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t)
{
    reinterpret_cast<NoticeLog*>(instance)->add(
        {msg, reinterpret_cast<std::uintptr_t>(h), reinterpret_cast<WAVEHDR*>(p1)});
}

inline WaveOutNotify outNotify(Mode mode, NoticeLog& log, const NoticeThread& thread)
{
    if (mode == Mode::thread) return {CALLBACK_THREAD, thread.threadId(), nullptr, 0};
    return {CALLBACK_FUNCTION, 0, &logOutNotice, reinterpret_cast<std::uintptr_t>(&log)};
}
inline WaveInNotify inNotify(Mode mode, NoticeLog& log, const NoticeThread& thread)
{
    if (mode == Mode::thread) return {CALLBACK_THREAD, thread.threadId(), nullptr, 0};
    return {CALLBACK_FUNCTION, 0, &logInNotice, reinterpret_cast<std::uintptr_t>(&log)};
}

inline WAVEFORMATEX pcm(std::uint32_t rate, std::uint16_t channels, std::uint16_t bits)
{
    WAVEFORMATEX f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

inline WAVEHDR header(std::vector<char>& block)
{
    WAVEHDR h;
    h.lpData = block.data();
    h.dwBufferLength = static_cast<std::uint32_t>(block.size());
    return h;
}

inline std::uint32_t flagsOf(WAVEHDR& h)
{
    return headerFlags(h);
}

// One header over each of `blocks`, in their order.
inline std::vector<WAVEHDR> headersOver(std::vector<std::vector<char>>& blocks)
{
    std::vector<WAVEHDR> headers;
    for (auto& b : blocks)
        headers.push_back(header(b));
    return headers;
}

// The blocks one after another: what is heard once they have all played.
inline std::vector<std::uint8_t> joined(const std::vector<std::vector<char>>& blocks)
{
    std::vector<std::uint8_t> all;
    for (const auto& b : blocks)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

inline MMRESULT prepareHeader(HWAVEOUT h, WAVEHDR& hdr)
{
    return waveOutPrepareHeader(h, &hdr, sizeof hdr);
}
inline MMRESULT prepareHeader(HWAVEIN h, WAVEHDR& hdr)
{
    return waveInPrepareHeader(h, &hdr, sizeof hdr);
}
inline MMRESULT handOver(HWAVEOUT h, WAVEHDR& hdr)
{
    return waveOutWrite(h, &hdr, sizeof hdr);
}
inline MMRESULT handOver(HWAVEIN h, WAVEHDR& hdr)
{
    return waveInAddBuffer(h, &hdr, sizeof hdr);
}

// Prepares each of `headers` and hands it to `h` (waveOutWrite, waveInAddBuffer), in order;
// fails at the first call that refuses, or a prepared header whose flags say more than prepared.
template <typename Handle>
::testing::AssertionResult prepareAndHandOver(Handle h, std::span<WAVEHDR> headers)
{
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (MMRESULT r = prepareHeader(h, headers[i]))
            return ::testing::AssertionFailure() << "preparing header " << i << " gave " << r;
        if (flagsOf(headers[i]) != WHDR_PREPARED)
            return ::testing::AssertionFailure() << "prepared header " << i << " has flags " << flagsOf(headers[i]);
        if (MMRESULT r = handOver(h, headers[i]))
            return ::testing::AssertionFailure() << "handing over header " << i << " gave " << r;
    }
    return ::testing::AssertionSuccess();
}

using testsupport::eventually;

inline std::uint32_t outSamples(HWAVEOUT h)
{
    MMTIME t{TIME_SAMPLES, 0};
    return waveOutGetPosition(h, &t, sizeof t) == MMSYSERR_NOERROR ? t.value : 0xFFFFFFFFu;
}
inline std::uint32_t inSamples(HWAVEIN h)
{
    MMTIME t{TIME_SAMPLES, 0};
    return waveInGetPosition(h, &t, sizeof t) == MMSYSERR_NOERROR ? t.value : 0xFFFFFFFFu;
}

// The wave-out player's way: three headers queued, each refilled with the next chunk by the
// completion function, from inside its notice, on the same handle. Like the player it holds its
// lock while it queues: the first header can come back, and be refilled, while the second and
// third are still being queued.
struct Refiller {
    std::vector<char> data;
    std::size_t chunk = 4096;
    std::atomic<int> done{0};
    std::atomic<MMRESULT> error{MMSYSERR_NOERROR};

    void start(HWAVEOUT h)
    {
        std::lock_guard hold(lock);
        for (WAVEHDR& hdr : headers)
            queue(h, hdr);
    }
    int chunks() const { return static_cast<int>((data.size() + chunk - 1) / chunk); }

    static void proc(HWAVEOUT h, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t)
    {
        if (msg != WOM_DONE) return;
        auto* self = reinterpret_cast<Refiller*>(instance);
        auto* hdr = reinterpret_cast<WAVEHDR*>(p1);
        if (MMRESULT r = waveOutUnprepareHeader(h, hdr, 32)) self->error = r;
        std::lock_guard hold(self->lock);
        ++self->done;
        self->queue(h, *hdr);
    }

private:
    void queue(HWAVEOUT h, WAVEHDR& hdr)
    {
        if (next >= data.size()) return;
        hdr = WAVEHDR{};
        hdr.lpData = data.data() + next;
        hdr.dwBufferLength = static_cast<std::uint32_t>(std::min(chunk, data.size() - next));
        next += hdr.dwBufferLength;
        if (MMRESULT r = waveOutPrepareHeader(h, &hdr, 32)) error = r;
        if (MMRESULT r = waveOutWrite(h, &hdr, 32)) error = r;
    }

    std::mutex lock;
    std::size_t next = 0;  // guarded by lock
    WAVEHDR headers[3];
};

}  // namespace wave_test
