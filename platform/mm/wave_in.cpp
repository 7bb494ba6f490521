// The wave input calls: handle checks and notice routing over the shared front end.

#include "platform/mm/wave.h"
#include "platform/mm/wave_error_text.h"
#include "platform/mm/wave_handles.h"
#include "platform/mm/wave_open.h"

namespace platform::mm {
namespace {

detail::HandleRegistry<WaveInDevice>& registry() {
    static detail::HandleRegistry<WaveInDevice> handles;
    return handles;
}

MMRESULT checkNotify(const WaveInNotify& notify) {
    switch (notify.mode) {
    case CALLBACK_NULL: return MMSYSERR_NOERROR;
    case CALLBACK_THREAD: return notify.thread != 0 ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    case CALLBACK_FUNCTION: return notify.function ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
    default: return MMSYSERR_INVALFLAG;
    }
}

detail::WaveNotifier::Deliver deliveryFor(const WaveInNotify& notify, HWAVEIN handle) {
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
MMRESULT withStream(HWAVEIN handle, Call call) {
    const std::shared_ptr<detail::WaveStream> stream = handle ? registry().find(handle) : nullptr;
    if (!stream) return MMSYSERR_INVALHANDLE;
    return call(*stream);
}

} // namespace

MMRESULT waveInOpen(HWAVEIN* out, std::uint32_t deviceId, const WAVEFORMATEX* format, const WaveInNotify& notify,
                     std::uint32_t flags) {
    if (flags & WAVE_FORMAT_QUERY)
        return detail::openWaveStream(audio::Direction::capture, deviceId, format, flags, {}, nullptr);
    if (!out) return MMSYSERR_INVALPARAM;
    if (MMRESULT r = checkNotify(notify)) return r;
    HWAVEIN handle = registry().reserve();
    std::shared_ptr<detail::WaveStream> stream;
    if (MMRESULT r = detail::openWaveStream(audio::Direction::capture, deviceId, format, flags,
                                            deliveryFor(notify, handle), &stream)) {
        registry().unreserve(handle);
        return r;
    }
    registry().add(handle, stream);
    stream->notify(MM_WIM_OPEN);
    *out = handle;
    return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.prepare(header, headerSize); });
}

MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.unprepare(header, headerSize); });
}

MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* header, std::uint32_t headerSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.queue(header, headerSize); });
}

MMRESULT waveInReset(HWAVEIN h) {
    return withStream(h, [](detail::WaveStream& s) { return s.reset(); });
}

MMRESULT waveInClose(HWAVEIN h) {
    const std::shared_ptr<detail::WaveStream> stream = h ? registry().find(h) : nullptr;
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = stream->close()) return r;
    registry().remove(h);
    stream->notify(MM_WIM_CLOSE);
    if (auto notifier = stream->notifier()) notifier->finish();
    return MMSYSERR_NOERROR;
}

MMRESULT waveInGetErrorText(MMRESULT code, char* text, std::uint32_t size) {
    return detail::waveErrorText(code, text, size);
}

MMRESULT waveInStart(HWAVEIN h) {
    return withStream(h, [](detail::WaveStream& s) { return s.restart(); });
}

MMRESULT waveInGetPosition(HWAVEIN h, MMTIME* time, std::uint32_t timeSize) {
    return withStream(h, [&](detail::WaveStream& s) { return s.position(time, timeSize); });
}

MMRESULT waveInStop(HWAVEIN h) {
    return withStream(h, [](detail::WaveStream& s) { return s.stop(); });
}

} // namespace platform::mm
