#pragma once
// Records and constants of the wave audio services. Their layout and values are what callers
// and stored files rely on: WAVEFORMATEX is the 18-byte little-endian record of RIFF fmt chunks.

#include <cstddef>
#include <cstdint>

namespace platform::mm {

// Result code of every wave service call: 0 is success.
using MMRESULT = std::uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;        // unspecified failure
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;  // no such device
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;    // device busy
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;  // null or closed handle
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;     // no device can be opened
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_BADERRNUM = 9;  // no text for this code
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;     // format not accepted by the device
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;  // headers still queued
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;    // header not prepared

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;  // the system's preferred device

#pragma pack(push, 1)
struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// Header flags.
inline constexpr std::uint32_t WHDR_DONE = 0x01;      // the device is finished with the header
inline constexpr std::uint32_t WHDR_PREPARED = 0x02;  // set by prepare, cleared by unprepare
inline constexpr std::uint32_t WHDR_BEGINLOOP = 0x04;
inline constexpr std::uint32_t WHDR_ENDLOOP = 0x08;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x10;  // queued at the device

// One buffer handed to a wave device. The caller owns the header and its block; while queued
// (from write/add until it comes back done) both belong to the device and must not be touched.
struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;   // bytes in lpData
    std::uint32_t dwBytesRecorded = 0;  // input: bytes filled
    std::uintptr_t dwUser = 0;          // caller's value
    std::uint32_t dwFlags = 0;
    std::uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;    // service use
    std::uintptr_t reserved = 0;  // service use
};

// Notice messages: to a thread (CALLBACK_THREAD) as ThreadMessage{message, wParam = handle,
// lParam = WAVEHDR*}, to a completion function (CALLBACK_FUNCTION) as its uMsg argument.
inline constexpr std::uint32_t MM_WOM_OPEN = 0x3BB;
inline constexpr std::uint32_t MM_WOM_CLOSE = 0x3BC;
inline constexpr std::uint32_t MM_WOM_DONE = 0x3BD;  // 957
inline constexpr std::uint32_t MM_WIM_OPEN = 0x3BE;
inline constexpr std::uint32_t MM_WIM_CLOSE = 0x3BF;
inline constexpr std::uint32_t MM_WIM_DATA = 0x3C0;
inline constexpr std::uint32_t WOM_OPEN = MM_WOM_OPEN;
inline constexpr std::uint32_t WOM_CLOSE = MM_WOM_CLOSE;
inline constexpr std::uint32_t WOM_DONE = MM_WOM_DONE;
inline constexpr std::uint32_t WIM_OPEN = MM_WIM_OPEN;
inline constexpr std::uint32_t WIM_CLOSE = MM_WIM_CLOSE;
inline constexpr std::uint32_t WIM_DATA = MM_WIM_DATA;

// Open flags.
inline constexpr std::uint32_t CALLBACK_NULL = 0x00000;
inline constexpr std::uint32_t CALLBACK_THREAD = 0x20000;
inline constexpr std::uint32_t CALLBACK_FUNCTION = 0x30000;
inline constexpr std::uint32_t WAVE_FORMAT_QUERY = 0x0001;  // only ask; open nothing

// Position record.
inline constexpr std::uint32_t TIME_MS = 0x01;
inline constexpr std::uint32_t TIME_SAMPLES = 0x02;
inline constexpr std::uint32_t TIME_BYTES = 0x04;
struct MMTIME {
    std::uint32_t wType = TIME_SAMPLES;  // asked unit; the service may answer in another
    std::uint32_t value = 0;
};

}  // namespace platform::mm
