#pragma once
// Wave output and input services, over the audio devices of platform/audio.
//
// Contract shared by output and input:
// - Headers are played (output) or filled (input) in the order they were queued. Each queued
//   header comes back exactly once: it is marked WHDR_DONE (and loses WHDR_INQUEUE) and one
//   notice is delivered, to the thread given at open (CALLBACK_THREAD: a ThreadMessage
//   {MM_WOM_DONE / MM_WIM_DATA, handle, header}) or to the completion function (CALLBACK_FUNCTION,
//   called on a service thread of its own, never on the caller's thread while it is inside a
//   wave call). Open and close notices (WOM_OPEN/CLOSE, WIM_OPEN/CLOSE) are delivered too.
// - reset stops the device and returns every queued header as done before it returns (the
//   notices may still be on their way); input headers carry the bytes recorded so far.
// - close fails with WAVERR_STILLPLAYING while headers are queued.
// - A completion function may call prepare, unprepare, write, pause, restart and reset on the
//   same handle, and close it; the close notice then follows on the same service thread once
//   the function has returned. A close from any other thread returns after every notice,
//   the close notice included, has been delivered (for CALLBACK_THREAD: posted).
// - Every call may be made from any thread; calls on one handle are serialised inside.
// - A null or closed handle gives MMSYSERR_INVALHANDLE.
// - Output: a header is done when its frames have been heard (the device's delay has passed
//   them), or, when another header is queued behind it, once its frames are at the device: so
//   the device is written ahead by up to its own buffer (about 0.5 s) even by a caller that
//   keeps three small headers queued, and the last header queued comes back only when it was
//   heard. A playback that runs out of headers thus ends with every buffer heard.
// - Input: the device is read only into queued headers; while none has room the sound waits in
//   the device's buffer (about 2 s), so a recorder that is late loses nothing.
// - Frames: the device's frame layout comes from nChannels and wBitsPerSample (8, 16, 24 or
//   32); nBlockAlign and nAvgBytesPerSec are not used. Headers form one byte stream, so a header
//   whose length is not a whole number of frames continues in the next one.
// - Header sizes of 32 bytes or more are taken (callers written for 32-bit records pass 32).
// - Loops (WHDR_BEGINLOOP/ENDLOOP, dwLoops) are not supported: every header plays once.
// - Device 0 and WAVE_MAPPER name the one device: the current audio backend's default.
// - waveInStop returns the header being filled (when it holds bytes) and keeps the others.
// - Input whose device fails for good (the sound server ended, the card went away) gives every
//   queued header back with the bytes recorded so far; waveInAddBuffer then fails with
//   MMSYSERR_NODRIVER.

#include "platform/mm/wave_types.h"
#include "platform/thread/message_thread.h"

#include <cstdint>
#include <string>

namespace platform::mm {

struct WaveOutDevice;  // opaque; lives from open until close
struct WaveInDevice;
using HWAVEOUT = WaveOutDevice*;
using HWAVEIN = WaveInDevice*;

// Completion function: handle, message, the instance value given at open, parameter 1 (the
// header for WOM_DONE / WIM_DATA), parameter 2 (0).
using WaveOutProc = void (*)(HWAVEOUT, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1,
                             std::uintptr_t p2);
using WaveInProc = void (*)(HWAVEIN, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t p2);

// Where notices go: CALLBACK_THREAD with a thread identifier, or CALLBACK_FUNCTION with a
// function and an instance value, or CALLBACK_NULL.
struct WaveOutNotify {
    std::uint32_t mode = CALLBACK_NULL;
    thread::ThreadId thread = 0;
    WaveOutProc function = nullptr;
    std::uintptr_t instance = 0;
};
struct WaveInNotify {
    std::uint32_t mode = CALLBACK_NULL;
    thread::ThreadId thread = 0;
    WaveInProc function = nullptr;
    std::uintptr_t instance = 0;
};

// Output. With flags WAVE_FORMAT_QUERY, `out` may be null: the answer is 0 when the device
// accepts the format, and nothing is opened.
MMRESULT waveOutOpen(HWAVEOUT* out, std::uint32_t deviceId, const WAVEFORMATEX* format, const WaveOutNotify& notify,
                     std::uint32_t flags = 0);
MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveOutPause(HWAVEOUT h);
MMRESULT waveOutRestart(HWAVEOUT h);
MMRESULT waveOutReset(HWAVEOUT h);
MMRESULT waveOutClose(HWAVEOUT h);
// Samples (frames) heard since open or reset; TIME_BYTES and TIME_MS are answered too, any
// other unit as TIME_SAMPLES (wType says which).
MMRESULT waveOutGetPosition(HWAVEOUT h, MMTIME* time, std::uint32_t timeSize);
// Fills `text` (at most `size` characters including the terminating zero) with a readable text
// for `code`; MMSYSERR_BADERRNUM (and an empty text) when the code is unknown, MMSYSERR_INVALPARAM
// when `text` is null or `size` is 0.
MMRESULT waveOutGetErrorText(MMRESULT code, char* text, std::uint32_t size);

// Input. Recording into the queued headers begins at waveInStart.
MMRESULT waveInOpen(HWAVEIN* in, std::uint32_t deviceId, const WAVEFORMATEX* format, const WaveInNotify& notify,
                    std::uint32_t flags = 0);
MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize);
MMRESULT waveInStart(HWAVEIN h);
MMRESULT waveInStop(HWAVEIN h);
MMRESULT waveInReset(HWAVEIN h);
MMRESULT waveInClose(HWAVEIN h);
// Frames recorded since open or reset, in the same record as waveOutGetPosition.
MMRESULT waveInGetPosition(HWAVEIN h, MMTIME* time, std::uint32_t timeSize);
// Beyond the system's own calls: the sound the device captured since open but could not keep,
// because no queued header had room for longer than the device's buffer holds (at least two
// seconds), in the same record as waveInGetPosition. 0 when nothing was lost.
MMRESULT waveInGetLoss(HWAVEIN h, MMTIME* time, std::uint32_t timeSize);
MMRESULT waveInGetErrorText(MMRESULT code, char* text, std::uint32_t size);

}  // namespace platform::mm
