// The wave output calls: handle checks and notice routing over the shared front end.

#include "platform/mm/wave.h"
#include "platform/mm/wave_error_text.h"
#include "platform/mm/wave_handles.h"
#include "platform/mm/wave_open.h"

namespace platform::mm {
namespace {

detail::HandleRegistry<WaveOutDevice>& registry() {
    static detail::HandleRegistry<WaveOutDevice> handles;
    return handles;
}

MMRESULT checkNotify(const WaveOutNotify& notify) {
    switch (notify.mode) {
    case CALLBACK_NULL: return MMSYSERR_NOERROR;
    case CALLBACK_THREAD: return notify.thread != 0 ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    case CALLBACK_FUNCTION: return notify.function ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    default: return MMSYSERR_INVALFLAG;
    }
}

detail::WaveNotifier::Deliver deliveryFor(const WaveOutNotify& notify, HWAVEOUT handle) {
    switch (notify.mode) {
    case CALLBACK_THREAD:
        return [thread = notify.thread, handle](std::uint32_t message, WAVEHDR* header) {
            // A thread that has ended takes no notices; there is nobody left to tell.
            thread::postThreadMessage(thread, {message, reinterpret_cast<std::uintptr_t>(handle),
                                               reinterpret_cast<std::intptr_t>(header)});
        };
    case CALLBACK_FUNCTION:
        return [function = notify.function, instance = notify.instance, handle](std::uint32_t message, WAVEHDR* header) {
            function(handle, message, instance, reinterpret_cast<std::uintptr_t>(header), 0);
        };
    default:
        return {};
    }
}

// Runs `call` on the handle's stream, or refuses an unknown handle.
template <typename Call>
MMRESULT withStream(HWAVEOUT handle, Call call) {
    const std::shared_ptr<detail::WaveStream> stream = handle ? registry().find(handle) : nullptr;
    if (!stream) return MMSYSERR_INVALHANDLE;
    return call(*stream);
}

} // namespace

MMRESULT waveOutOpen(HWAVEOUT* out, std::uint32_t deviceId, const WAVEFORMATEX* format, const WaveOutNotify& notify,
                     std::uint32_t flags) {
    if (flags & WAVE_FORMAT_QUERY)
        return detail::openWaveStream(audio::Direction::playback, deviceId, format, flags, {}, nullptr);
    if (!out) return MMSYSERR_INVALPARAM;
    if (MMRESULT r = checkNotify(notify)) return r;
    HWAVEOUT handle = registry().reserve();
    std::shared_ptr<detail::WaveStream> stream;
    if (MMRESULT r = detail::openWaveStream(audio::Direction::playback, deviceId, format, flags,
                                            deliveryFor(notify, handle), &stream)) {
        registry().unreserve(handle);
        return r;
    }
    registry().add(handle, stream);
    stream->notify(MM_WOM_OPEN);
    *out = handle;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.prepare(header, headerSize); });
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.unprepare(header, headerSize); });
}

MMRESULT waveOutWrite(HWAVEOUT h, WAVEHDR* header, std::uint32_t headerSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.queue(header, headerSize); });
}

MMRESULT waveOutReset(HWAVEOUT h) {
    return withStream(h, [](detail::WaveStream& s) { return s.reset(); });
}

MMRESULT waveOutClose(HWAVEOUT h) {
    const std::shared_ptr<detail::WaveStream> stream = h ? registry().find(h) : nullptr;
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = stream->close()) return r;
    registry().remove(h);
    stream->notify(MM_WOM_CLOSE);
    if (auto notifier = stream->notifier()) notifier->finish();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetErrorText(MMRESULT code, char* text, std::uint32_t size) {
    return detail::waveErrorText(code, text, size);
}

MMRESULT waveOutPause(HWAVEOUT h) {
    return withStream(h, [](detail::WaveStream& s) { return s.pause(); });
}

MMRESULT waveOutRestart(HWAVEOUT h) {
    return withStream(h, [](detail::WaveStream& s) { return s.restart(); });
}

MMRESULT waveOutGetPosition(HWAVEOUT h, MMTIME* time, std::uint32_t timeSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.position(time, timeSize); });
}

} // namespace platform::mm
