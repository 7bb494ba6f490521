// The wave input calls: handle checks and notice routing over the shared front end.

#include "platform/mm/wave.h"
#include "platform/mm/wave_calls.h"
#include "platform/mm/wave_error_text.h"

namespace platform::mm {
namespace {

// Built at the first call, which the language makes safe between threads. All input calls must
// share this one object, because its registry decides which handles are live.
detail::WaveCalls<WaveInDevice, WaveInNotify>& calls()
{
    static detail::WaveCalls<WaveInDevice, WaveInNotify> c(audio::Direction::capture, MM_WIM_OPEN, MM_WIM_CLOSE);
    return c;
}

}  // namespace

MMRESULT waveInOpen(HWAVEIN* out, std::uint32_t deviceId, const WAVEFORMATEX* format, const WaveInNotify& notify,
                    std::uint32_t flags)
{
    // The open notice is sent before the handle is stored in *out, so a completion function should
    // use the handle it is passed. With WAVE_FORMAT_QUERY neither out nor notify is looked at.
    return calls().open(out, deviceId, format, notify, flags);
}

MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.prepare(header, headerSize); });
}

MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.unprepare(header, headerSize); });
}

MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.queue(header, headerSize); });
}

MMRESULT waveInReset(HWAVEIN h)
{
    return calls().with(h, [](detail::WaveStream& s) { return s.reset(); });
}

MMRESULT waveInClose(HWAVEIN h)
{
    // Not routed through with(), since the handle must also leave the registry. If the stream
    // refuses to close, the handle stays valid and the close can be tried again.
    return calls().close(h);
}

MMRESULT waveInGetErrorText(MMRESULT code, char* text, std::uint32_t size)
{
    // Needs no handle, so it also explains a failed open.
    return detail::waveErrorText(code, text, size);
}

MMRESULT waveInStart(HWAVEIN h)
{
    // The first start and a start after waveInStop both take this same path.
    return calls().with(h, [](detail::WaveStream& s) { return s.restart(); });
}

MMRESULT waveInGetPosition(HWAVEIN h, MMTIME* time, std::uint32_t timeSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.position(time, timeSize); });
}

MMRESULT waveInGetLoss(HWAVEIN h, MMTIME* time, std::uint32_t timeSize)
{
    return calls().with(h, [&](detail::WaveStream& s) { return s.loss(time, timeSize); });
}

MMRESULT waveInStop(HWAVEIN h)
{
    return calls().with(h, [](detail::WaveStream& s) { return s.stop(); });
}

}  // namespace platform::mm
