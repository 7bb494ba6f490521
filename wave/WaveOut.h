#pragma once
// The wave-out player: plays a range of its own copy of a wave through the wave output
// service, cut into chunks of m_chunkSize bytes (4096), at most three queued at a time in three
// headers used in turn; the completion function refills them until the range is used up.
//
// Each header has a chunk block of its own, into which its chunk is read from the wave when it is
// queued (CWave::ReadBytes): a wave loaded from a file is read from the file, so a file that
// another process cuts short while it plays ends the range where it now ends (WasCut says so),
// where a device reading a mapping of it would fault.
//
// Threads, and who owns what:
// - The owner's thread (the window thread) calls every public operation. It alone touches
//   m_hWaveOut and m_playDevice.
// - WaveOutProc runs on the handle's notice thread of the wave service. It takes back finished
//   headers and queues the next chunks from there.
// - m_mutex guards what both share: m_pos, m_end, m_chunkSize, m_headerIndex, the headers'
//   fields that the player writes, the chunk blocks, m_cut, m_lastError and m_playWave (the
//   chunks are read from it).
//   A header's dwFlags is also written by the service, and dwUser is read by WaveOutProc
//   before it can know whose lock to take: both are only read and written atomically.
// - The lock is held across prepare, write, unprepare, reset, pause and restart: the service
//   never calls the completion function on the calling thread, and none of these calls waits
//   for a notice. It is never held across waveOutClose, which waits until every notice of the
//   handle was delivered, and those notices take the lock.
// - Every queued header and the block it points into belong to the service until it marks the
//   header done. A done header is taken back (flags 0, unprepared, data address null) by
//   whichever comes first under the lock: the notice that names it or any later one, or Reset,
//   which takes back everything the service's reset returned. So a notice that arrives late
//   (after a reset, or after its header was already taken back and queued again) finds
//   nothing of its own to do, and each finished chunk is replaced exactly once.
// - Played live at another tempo or round a loop (SetLive), a chunk is not the wave's bytes but
//   what m_feed makes of them: it reads the wave, runs the splice engine and fills the header's
//   block, on whichever thread queues the chunk (Play and SetLive on the owner's thread, refills
//   on the notice thread), under m_mutex. The settings, guarded too, are changed only by the
//   owner's thread. With the plain settings (the wave's own tempo, no loop) the chunks are the
//   wave's bytes as above and nothing else changes.
// - Close (and so the destructor) returns only after the service delivered the handle's last
//   notice: no notice reaches a closed or destroyed player.

#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveFeed.h"

#include "platform/mm/wave.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CWaveOut {
public:
    static constexpr std::uint32_t kDefaultChunkSize = 4096;
    static constexpr std::uint32_t kMinChunkSize = 1024;  // SetChunkSize takes only larger sizes
    static constexpr int kNumHeaders = 3;

    // No handle, nothing to play, an empty wave and the wave mapper.
    CWaveOut();
    CWaveOut(const CWave& wave, const CWaveDevice& device);
    // Closes the player (see Close), then frees the copy of the wave.
    virtual ~CWaveOut();
    CWaveOut(const CWaveOut&) = delete;
    CWaveOut& operator=(const CWaveOut&) = delete;

    // The player's own copy of the wave (format and samples). Anything still queued from the
    // old copy is reset first, so no chunk outlives the samples it points into.
    void SetWave(const CWave& wave);
    void SetDevice(const CWaveDevice& device);

    // Opens the device for output with the wave's format and WaveOutProc as the completion
    // function. A handle already held is closed first (false, keeping it, when that fails).
    bool Open();
    // Plays samples [from, to) of the wave: resets, then queues up to three chunks. A negative
    // `from` means the start and a negative `to` the end; both are limited to the wave, and
    // from past to plays nothing. False when a call failed (see GetErrorText) and also, with no
    // error, when the range fitted into fewer than three chunks.
    bool Play(std::int64_t from = -1, std::int64_t to = -1);
    // For a range played to the wave's end (Play with a negative `to`) of a wave loaded from a file
    // still being written (CWave::Load with a reserve): the range's end follows what the file
    // holds now, and a player that had played everything written goes on with the new part.
    // Nothing for any other range, or after a reset.
    void Follow();
    // The tempo and the loop the wave plays with, from Play on and, while a range plays, from
    // the frame heard now: what is queued at the old settings is dropped, so the change is heard
    // at once, and a held player stays held. A loop marked behind the sound plays from its start.
    // Only 16-bit waves play other than plainly; for others the settings are kept and change
    // nothing. False when the replay failed (see GetErrorText).
    bool SetLive(const WaveLiveSettings& settings);
    WaveLiveSettings GetLive() const;
    // Without a handle each of these succeeds and does nothing.
    bool Pause();
    bool Restart();
    // Stops output: nothing more is queued, every queued header comes back and is taken back.
    bool Reset();
    // Reset, then closes the handle.
    bool Close();

    // The header queued last is queued and not yet done.
    bool IsPlaying() const;
    // The device is held by Pause (a reset keeps it held) until Restart, or the handle closes.
    bool IsPaused() const { return m_held; }
    bool IsAtEnd() const;
    // The range played last ended before its end because the wave's file had been cut short
    // (or could no longer be read) when its next chunk was read. Until the next Play or SetWave.
    bool WasCut() const;
    // The device's words when it went away while it played (its sound server ended): it takes
    // no more chunks. Nothing while it works, and without a handle. Owner's thread.
    std::optional<std::string> LostDevice() const;
    // Samples played since open or the last reset; -1 without a handle or on an error.
    std::int32_t GetPosition();
    // The frame of the wave heard now, in the wave's own time whatever the tempo (round the
    // loop, the frame of the loop heard); -1 without a handle or on an error (not kept as the
    // last error: a query of the position changes nothing).
    std::int64_t GetWaveFrame() const;
    // The service's text for m_lastError, or "" when it is 0 or has no text.
    std::string GetErrorText() const;
    // The result code of the last wave service call; 0 = no error.
    platform::mm::MMRESULT GetLastError() const;

    // Bytes per chunk; false (nothing changed) for kMinChunkSize or less.
    bool SetChunkSize(std::uint32_t bytes);
    // The smaller of the chunk size and the bytes left to queue.
    std::uint32_t NextChunkLength() const;
    // Queues the next chunk on `handle` in the next header; false when nothing is left, that
    // header is still queued, or a call failed.
    bool QueueNextChunk(platform::mm::HWAVEOUT handle);
    // Stores `result` as the last error; true when it is an error.
    bool CheckError(platform::mm::MMRESULT result);

    // A copy of one of the three headers as the player last left it (flags as they are now).
    platform::mm::WAVEHDR GetHeader(int index) const;

    // The completion function: on WOM_DONE takes back the finished headers and queues the next
    // chunks. Runs on the service's notice thread.
    static void WaveOutProc(platform::mm::HWAVEOUT handle, std::uint32_t message, std::uintptr_t instance,
                            std::uintptr_t param1, std::uintptr_t param2);

private:
    // m_mutex held.
    bool CheckErrorLocked(platform::mm::MMRESULT result);
    bool ResetLocked();
    bool QueueNextChunkLocked(platform::mm::HWAVEOUT handle);
    std::uint32_t NextChunkLengthLocked() const;
    // Takes back every header the service marked done; false when an unprepare failed.
    bool TakeBackDoneLocked(platform::mm::HWAVEOUT handle);
    void OnDone(platform::mm::HWAVEOUT handle);
    // Something is left to queue, of the range or of the feed.
    bool HasMoreLocked() const;
    // Plays the range from m_pos to m_end afresh: a feed when the settings are not plain, then
    // up to three chunks. False as Play.
    bool StartRangeLocked();
    // The next chunk of the feed into `chunk`; its bytes, 0 when the feed has nothing more.
    std::uint32_t FillFromFeedLocked(std::vector<std::uint8_t>& chunk);
    std::uint32_t FrameBytesLocked() const;

    mutable std::mutex m_mutex;
    std::uint64_t m_end = 0;                        // guarded: byte offset where the range ends
    std::uint64_t m_pos = 0;                        // guarded: byte offset of the next chunk to queue
    bool m_cut = false;                             // guarded: see WasCut
    bool m_toEnd = false;                           // guarded: the range playing ends at the wave's end
    std::uint32_t m_chunkSize = kDefaultChunkSize;  // guarded
    platform::mm::HWAVEOUT m_hWaveOut = nullptr;    // owner's thread only
    bool m_held = false;                            // owner's thread only: paused by Pause
    platform::mm::MMRESULT m_lastError = 0;         // guarded
    int m_headerIndex = kNumHeaders - 1;            // guarded: header queued last; -1 after a failed write of header 0
    platform::mm::WAVEHDR m_headers[kNumHeaders];   // guarded, but dwFlags and dwUser atomic
    // guarded: each header's chunk, which belongs to the service while the header is queued
    std::vector<std::uint8_t> m_chunks[kNumHeaders];
    CWave m_playWave;          // guarded
    CWaveDevice m_playDevice;  // owner's thread only

    // Live play (see SetLive), all guarded.
    WaveLiveSettings m_live;
    std::int64_t m_playFromFrame = 0;   // the wave frame the device's position counts from
    std::unique_ptr<CWaveFeed> m_feed;  // null while the chunks are the wave's bytes
};
