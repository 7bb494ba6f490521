// The wave output calls: handle checks and notice routing over the shared front end.

#include "platform/mm/wave.h"
#include "platform/mm/wave_calls.h"
#include "platform/mm/wave_error_text.h"
#include "platform/mm/wave_missing.h"

namespace platform::mm {
namespace {

// The static is built by the first call, once even when threads race, and every function here that
// takes a handle goes through it.
detail::WaveCalls<WaveOutDevice, WaveOutNotify>& calls()
{
    static detail::WaveCalls<WaveOutDevice, WaveOutNotify> c(audio::Direction::playback, MM_WOM_OPEN, MM_WOM_CLOSE);
    return c;
}

}  // namespace

MMRESULT waveOutOpen(HWAVEOUT* out, std::uint32_t deviceId, const WAVEFORMATEX* format, const WaveOutNotify& notify,
                     std::uint32_t flags)
{
    return calls().open(out, deviceId, format, notify, flags);
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.prepare(header, headerSize); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.unprepare(header, headerSize); });
}

// The header must be prepared and not already queued. A stream whose device failed for good
// answers MMSYSERR_NODRIVER.
MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.queue(header, headerSize); });
}

// Queued headers come back marked WHDR_DONE and the position restarts at 0, but a pause stays in
// force until waveOutRestart.
MMRESULT waveOutReset(HWAVEOUT h)
{
    return calls().with(h, [](detail::WaveStream& s) { return s.reset(); });
}

MMRESULT waveOutClose(HWAVEOUT h)
{
    return calls().close(h);
}

MMRESULT waveOutGetErrorText(MMRESULT code, char* text, std::uint32_t size)
{
    return detail::waveErrorText(code, text, size);
}

// Waits up to five seconds for the service thread to apply the hold, then gives MMSYSERR_ERROR.
// Headers written meanwhile stay queued.
MMRESULT waveOutPause(HWAVEOUT h)
{
    return calls().with(h, [](detail::WaveStream& s) { return s.pause(); });
}

MMRESULT waveOutRestart(HWAVEOUT h)
{
    return calls().with(h, [](detail::WaveStream& s) { return s.restart(); });
}

// Counts frames written less those the device still delays: at 44100 Hz, 22050 written and 2205
// delayed give 19845 frames, or 450 in TIME_MS.
MMRESULT waveOutGetPosition(HWAVEOUT h, MMTIME* time, std::uint32_t timeSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.position(time, timeSize); });
}

std::optional<std::string> waveOutDeviceLost(HWAVEOUT h)
{
    std::optional<std::string> lost;
    // The result is dropped because `lost` stays empty unless the lambda runs and finds a failure.
    calls().with(h, [&](detail::WaveStream& s) {
        lost = s.failure();
        return MMSYSERR_NOERROR;
    });
    return lost;
}

}  // namespace platform::mm
