/*
 * Turns a wave result code into a readable English sentence in the caller's buffer. A switch picks
 * a string literal for the code, and the copy is cut to the buffer's size and always ended with a
 * zero.
 */
#include "platform/mm/wave_error_text.h"

#include <algorithm>
#include <cstring>

namespace platform::mm::detail {
namespace {

// Null marks a code without a text; waveErrorText turns that into MMSYSERR_BADERRNUM.
const char* textOf(MMRESULT code)
{
    switch (code) {
    case MMSYSERR_NOERROR: return "The operation completed successfully.";
    case MMSYSERR_ERROR: return "The sound device reported an unspecified error.";
    case MMSYSERR_BADDEVICEID: return "There is no sound device with this number.";
    case MMSYSERR_ALLOCATED: return "The sound device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The sound device handle is not open.";
    case MMSYSERR_NODRIVER: return "No sound device is available.";
    case MMSYSERR_NOMEM: return "There is not enough memory for the sound device.";
    case MMSYSERR_INVALFLAG: return "A flag given to the sound device is not valid.";
    case MMSYSERR_INVALPARAM: return "A parameter given to the sound device is not valid.";
    case WAVERR_BADFORMAT: return "The sound device cannot use this sound format.";
    case WAVERR_STILLPLAYING: return "The sound device still has buffers in its queue.";
    case WAVERR_UNPREPARED: return "The sound buffer has not been prepared.";
    default: return nullptr;
    }
}

}  // namespace

MMRESULT waveErrorText(MMRESULT code, char* text, std::uint32_t size)
{
    if (!text || size == 0) return MMSYSERR_INVALPARAM;
    const char* known = textOf(code);
    const char* source = known ? known : "";
    // One byte is kept for the zero: with size 10, at most 9 characters are copied. A shortened
    // text still counts as success. Size 0 was refused above, so size - 1 cannot wrap.
    const std::size_t n = std::min<std::size_t>(std::strlen(source), size - 1);
    std::memcpy(text, source, n);
    text[n] = '\0';
    return known ? MMSYSERR_NOERROR : MMSYSERR_BADERRNUM;
}

}  // namespace platform::mm::detail
