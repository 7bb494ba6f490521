#include "wave/WaveOut.h"

#include "platform/mm/wave_missing.h"

#include "platform/mm/wave_header_flags.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <utility>

using namespace platform::mm;

namespace {

// Size of a header as the service is told it.
constexpr std::uint32_t kHeaderSize = sizeof(WAVEHDR);

// dwFlags is written by the service's threads too (see wave_header_flags.h), dwUser read by the
// notice thread before it takes the player's lock: both go through atomic references.
// (atomic_ref needs a non-const object even to load; a load writes nothing.)
std::uintptr_t UserOf(const WAVEHDR& h)
{
    return std::atomic_ref<std::uintptr_t>(const_cast<std::uintptr_t&>(h.dwUser)).load(std::memory_order_acquire);
}
void SetUser(WAVEHDR& h, std::uintptr_t user)
{
    std::atomic_ref<std::uintptr_t>(h.dwUser).store(user, std::memory_order_release);
}

// Queued at the device, or back from it and not yet taken back.
bool IsOutstanding(std::uint32_t flags)
{
    return (flags & (WHDR_INQUEUE | WHDR_DONE)) != 0;
}

}  // namespace

CWaveOut::CWaveOut() = default;

CWaveOut::CWaveOut(const CWave& wave, const CWaveDevice& device) : m_playWave(wave), m_playDevice(device) {}

CWaveOut::~CWaveOut()
{
    if (Close() || !m_hWaveOut) return;
    // The reset (or the close) failed. The reset took every header back even if it then timed
    // out, so closing the handle may still work; without it the device stays open, but the
    // headers are no longer queued and the samples can be freed.
    waveOutClose(m_hWaveOut);
}

void CWaveOut::SetWave(const CWave& wave)
{
    std::lock_guard lock(m_mutex);
    // Even a failed reset has taken the headers from the device; their notices take them back.
    ResetLocked();
    m_playWave = wave;
    m_cut = false;
}

void CWaveOut::SetDevice(const CWaveDevice& device)
{
    m_playDevice = device;
}

bool CWaveOut::Open()
{
    // Replacing an open handle without closing it would leave its device open and its notices
    // pointing at this player.
    if (m_hWaveOut && !Close()) return false;
    WAVEFORMATEX format;
    {
        std::lock_guard lock(m_mutex);
        format = m_playWave.GetFormat();
    }
    HWAVEOUT handle = nullptr;
    const MMRESULT r = waveOutOpen(&handle, m_playDevice.GetId(), &format,
                                   WaveOutNotify{CALLBACK_FUNCTION, 0, &CWaveOut::WaveOutProc, 0});
    std::lock_guard lock(m_mutex);
    if (CheckErrorLocked(r)) return false;
    m_hWaveOut = handle;
    m_held = false;
    return true;
}

bool CWaveOut::Play(std::int64_t from, std::int64_t to)
{
    std::lock_guard lock(m_mutex);
    if (!ResetLocked()) return false;

    const std::uint64_t samples = m_playWave.GetNumSamples();
    const std::uint64_t align = m_playWave.GetFormat().nBlockAlign;
    const std::uint64_t first = from < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(from), samples);
    const std::uint64_t last = to < 0 ? samples : std::min<std::uint64_t>(static_cast<std::uint64_t>(to), samples);
    // Both ends inside the block (GetNumBytes is the block's size), from never past to.
    m_end = std::min<std::uint64_t>(last * align, m_playWave.GetNumBytes());
    m_pos = std::min<std::uint64_t>(first * align, m_end);
    m_cut = false;
    m_toEnd = to < 0;
    return StartRangeLocked();
}

bool CWaveOut::SetLive(const WaveLiveSettings& settings)
{
    // Where the sound is now, before anything is dropped.
    std::int64_t heard = GetWaveFrame();
    std::lock_guard lock(m_mutex);
    if (settings == m_live) return true;
    m_live = settings;
    bool queued = HasMoreLocked();
    for (const WAVEHDR& header : m_headers)
        queued = queued || IsOutstanding(headerFlags(header));
    if (!m_hWaveOut || !queued || heard < 0) return true;
    if (settings.loop.IsSet() && heard >= settings.loop.toFrame) heard = settings.loop.fromFrame;
    const std::uint64_t end = m_end;
    const bool toEnd = m_toEnd;
    if (!ResetLocked()) return false;
    m_end = end;
    m_toEnd = toEnd;
    m_pos = std::min<std::uint64_t>(std::uint64_t(heard) * FrameBytesLocked(), m_end);
    return StartRangeLocked();
}

WaveLiveSettings CWaveOut::GetLive() const
{
    std::lock_guard lock(m_mutex);
    return m_live;
}

bool CWaveOut::StartRangeLocked()
{
    const WAVEFORMATEX format = m_playWave.GetFormat();
    m_playFromFrame = std::int64_t(m_pos / FrameBytesLocked());
    m_headerIndex = kNumHeaders - 1;
    m_feed.reset();
    if (!m_live.IsPlain() && format.wBitsPerSample == 16 && format.nChannels > 0 && format.nSamplesPerSec > 0)
        m_feed = std::make_unique<CWaveFeed>(format.nChannels, int(format.nSamplesPerSec), m_live, m_playFromFrame);
    for (int i = 0; i < kNumHeaders; ++i)
        if (!QueueNextChunkLocked(m_hWaveOut)) return false;
    return true;
}

void CWaveOut::Follow()
{
    std::lock_guard lock(m_mutex);
    if (!m_toEnd) return;
    m_playWave.Refresh();
    const std::uint64_t end = m_playWave.GetNumBytes();
    if (end <= m_end) return;
    m_end = end;
    if (!m_hWaveOut) return;
    // Headers back from the device and not yet taken back are refilled by their notice.
    while (HasMoreLocked()) {
        const int next = m_headerIndex == kNumHeaders - 1 ? 0 : m_headerIndex + 1;
        if (IsOutstanding(headerFlags(m_headers[next]))) return;
        if (!QueueNextChunkLocked(m_hWaveOut)) return;
    }
}

bool CWaveOut::Pause()
{
    if (!m_hWaveOut) return true;
    std::lock_guard lock(m_mutex);
    if (CheckErrorLocked(waveOutPause(m_hWaveOut))) return false;
    m_held = true;
    return true;
}

bool CWaveOut::Restart()
{
    if (!m_hWaveOut) return true;
    std::lock_guard lock(m_mutex);
    if (CheckErrorLocked(waveOutRestart(m_hWaveOut))) return false;
    m_held = false;
    return true;
}

bool CWaveOut::Reset()
{
    if (!m_hWaveOut) return true;
    std::lock_guard lock(m_mutex);
    return ResetLocked();
}

bool CWaveOut::Close()
{
    if (!m_hWaveOut) return true;
    {
        std::lock_guard lock(m_mutex);
        if (!ResetLocked()) return false;
    }
    // Without the lock: close waits for the handle's notices, and they take it.
    const MMRESULT r = waveOutClose(m_hWaveOut);
    std::lock_guard lock(m_mutex);
    if (CheckErrorLocked(r)) return false;
    m_hWaveOut = nullptr;
    m_held = false;
    return true;
}

bool CWaveOut::IsPlaying() const
{
    std::lock_guard lock(m_mutex);
    if (m_headerIndex < 0) return false;
    const std::uint32_t flags = headerFlags(m_headers[m_headerIndex]);
    return flags != 0 && !(flags & WHDR_DONE);
}

bool CWaveOut::IsAtEnd() const
{
    std::lock_guard lock(m_mutex);
    return !HasMoreLocked();
}

bool CWaveOut::WasCut() const
{
    std::lock_guard lock(m_mutex);
    return m_cut;
}

std::optional<std::string> CWaveOut::LostDevice() const
{
    if (!m_hWaveOut) return std::nullopt;
    return waveOutDeviceLost(m_hWaveOut);
}

std::int32_t CWaveOut::GetPosition()
{
    if (!m_hWaveOut) return -1;
    MMTIME time{TIME_SAMPLES, 0};
    const MMRESULT r = waveOutGetPosition(m_hWaveOut, &time, sizeof time);
    std::lock_guard lock(m_mutex);
    if (CheckErrorLocked(r)) return -1;
    return static_cast<std::int32_t>(time.value);
}

std::int64_t CWaveOut::GetWaveFrame() const
{
    if (!m_hWaveOut) return -1;
    MMTIME time{TIME_SAMPLES, 0};
    if (waveOutGetPosition(m_hWaveOut, &time, sizeof time) != MMSYSERR_NOERROR) return -1;
    std::lock_guard lock(m_mutex);
    const std::int64_t played = time.value;
    return m_feed ? m_feed->Map().WaveFrameAt(played) : m_playFromFrame + played;
}

std::string CWaveOut::GetErrorText() const
{
    const MMRESULT code = GetLastError();
    if (code == MMSYSERR_NOERROR) return {};
    char text[256] = {};
    if (waveOutGetErrorText(code, text, sizeof text) != MMSYSERR_NOERROR) return {};
    return text;
}

MMRESULT CWaveOut::GetLastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

bool CWaveOut::SetChunkSize(std::uint32_t bytes)
{
    if (bytes <= kMinChunkSize) return false;
    std::lock_guard lock(m_mutex);
    m_chunkSize = bytes;
    return true;
}

std::uint32_t CWaveOut::NextChunkLength() const
{
    std::lock_guard lock(m_mutex);
    return NextChunkLengthLocked();
}

bool CWaveOut::QueueNextChunk(HWAVEOUT handle)
{
    std::lock_guard lock(m_mutex);
    return QueueNextChunkLocked(handle);
}

bool CWaveOut::CheckError(MMRESULT result)
{
    std::lock_guard lock(m_mutex);
    return CheckErrorLocked(result);
}

WAVEHDR CWaveOut::GetHeader(int index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || index >= kNumHeaders) return {};
    const WAVEHDR& header = m_headers[index];
    WAVEHDR copy;
    copy.lpData = header.lpData;
    copy.dwBufferLength = header.dwBufferLength;
    copy.dwFlags = headerFlags(header);
    copy.dwUser = UserOf(header);
    return copy;
}

void CWaveOut::WaveOutProc(HWAVEOUT handle, std::uint32_t message, std::uintptr_t, std::uintptr_t param1,
                           std::uintptr_t)
{
    if (message != WOM_DONE) return;
    auto* header = reinterpret_cast<WAVEHDR*>(param1);
    if (!header || !handle) return;
    auto* player = reinterpret_cast<CWaveOut*>(UserOf(*header));
    if (!player) return;
    player->OnDone(handle);
}

// ---- m_mutex held ----

void CWaveOut::OnDone(HWAVEOUT handle)
{
    std::lock_guard lock(m_mutex);
    // An error stops the refilling silently; its code stays in m_lastError.
    if (!TakeBackDoneLocked(handle)) return;
    // Refill every header that came back, oldest first, while there is something left.
    while (HasMoreLocked()) {
        const int next = m_headerIndex == kNumHeaders - 1 ? 0 : m_headerIndex + 1;
        if (IsOutstanding(headerFlags(m_headers[next]))) return;
        if (!QueueNextChunkLocked(handle)) return;
    }
}

bool CWaveOut::TakeBackDoneLocked(HWAVEOUT handle)
{
    for (WAVEHDR& header : m_headers) {
        if (!(headerFlags(header) & WHDR_DONE)) continue;
        setHeaderFlags(header, 0);
        if (CheckErrorLocked(waveOutUnprepareHeader(handle, &header, kHeaderSize))) return false;
        header.lpData = nullptr;
    }
    return true;
}

bool CWaveOut::CheckErrorLocked(MMRESULT result)
{
    m_lastError = result;
    return result != MMSYSERR_NOERROR;
}

bool CWaveOut::ResetLocked()
{
    // Nothing is refilled from here on: the headers the reset returns are only taken back.
    m_pos = m_end;
    m_toEnd = false;
    if (!m_hWaveOut) return true;
    if (CheckErrorLocked(waveOutReset(m_hWaveOut))) return false;
    // The service returned every queued header before its reset returned; take them back now
    // rather than when their notices come, so that a Play that follows finds all three free.
    return TakeBackDoneLocked(m_hWaveOut);
}

bool CWaveOut::HasMoreLocked() const
{
    return m_pos < m_end && (!m_feed || !m_feed->AtEnd());
}

std::uint32_t CWaveOut::FrameBytesLocked() const
{
    const WAVEFORMATEX format = m_playWave.GetFormat();
    return std::max<std::uint32_t>(std::uint32_t(format.nChannels) * format.wBitsPerSample / 8u, 1u);
}

std::uint32_t CWaveOut::FillFromFeedLocked(std::vector<std::uint8_t>& chunk)
{
    // As many whole frames as a chunk of the wave's own bytes holds.
    const std::uint32_t frameBytes = FrameBytesLocked();
    const std::uint32_t bytes = std::max(m_chunkSize / frameBytes, 1u) * frameBytes;
    if (chunk.size() < bytes) chunk.resize(bytes);
    const std::span<std::int16_t> samples(reinterpret_cast<std::int16_t*>(chunk.data()), bytes / 2);
    const std::size_t filled = m_feed->Fill(m_playWave, m_end, samples);
    if (m_feed->WasCut()) m_cut = true;
    return static_cast<std::uint32_t>(filled * sizeof(std::int16_t));
}

std::uint32_t CWaveOut::NextChunkLengthLocked() const
{
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(m_chunkSize, m_end - m_pos));
}

bool CWaveOut::QueueNextChunkLocked(HWAVEOUT handle)
{
    std::uint32_t length = m_feed ? std::uint32_t(HasMoreLocked()) : NextChunkLengthLocked();
    if (length == 0) return false;
    const int index = m_headerIndex == kNumHeaders - 1 ? 0 : m_headerIndex + 1;
    WAVEHDR& header = m_headers[index];
    // A header still at the device is never rewritten.
    if (IsOutstanding(headerFlags(header))) {
        CheckErrorLocked(WAVERR_STILLPLAYING);
        return false;
    }
    // The chunk is read into the header's own block (the header is not at the device, so
    // neither is the block). Fewer bytes than asked: the wave's file was cut short since it was
    // loaded, and the range ends with what it still holds, in whole frames.
    std::vector<std::uint8_t>& chunk = m_chunks[index];
    if (m_feed) {
        length = FillFromFeedLocked(chunk);
        if (length == 0) return false;
    } else if (chunk.size() < length) {
        chunk.resize(length);
    }
    const std::uint64_t got = m_feed ? length : m_playWave.ReadBytes(m_pos, chunk.data(), length);
    if (got < length) {
        const std::uint64_t align = std::max<std::uint64_t>(m_playWave.GetFormat().nBlockAlign, 1);
        m_cut = true;
        m_toEnd = false;
        m_end = m_pos + got / align * align;
        length = static_cast<std::uint32_t>(m_end - m_pos);
        if (length == 0) return false;
    }
    m_headerIndex = index;
    header.lpData = reinterpret_cast<char*>(chunk.data());
    header.dwBufferLength = length;
    setHeaderFlags(header, 0);
    SetUser(header, reinterpret_cast<std::uintptr_t>(this));
    // A failed prepare leaves the header filled and the index advanced.
    if (CheckErrorLocked(waveOutPrepareHeader(handle, &header, kHeaderSize))) return false;
    if (CheckErrorLocked(waveOutWrite(handle, &header, kHeaderSize))) {
        waveOutUnprepareHeader(handle, &header, kHeaderSize);
        header.lpData = nullptr;
        header.dwBufferLength = 0;
        setHeaderFlags(header, 0);
        SetUser(header, 0);
        --m_headerIndex;
        return false;
    }
    // The feed keeps its own place in the wave; m_pos stays where the range began.
    if (!m_feed) m_pos += length;
    return true;
}
