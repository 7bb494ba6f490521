#pragma once
// What the wave output and input calls share: the handle registry of one direction, the check
// and routing of notices (to a thread or a completion function), and open and close over the
// shared front end. wave_out.cpp and wave_in.cpp are this, once for each direction.

#include "platform/mm/wave.h"
#include "platform/mm/wave_handles.h"
#include "platform/mm/wave_open.h"

#include <cstdint>
#include <memory>

namespace platform::mm::detail {

// Device: WaveOutDevice or WaveInDevice; Notify: WaveOutNotify or WaveInNotify.
template <typename Device, typename Notify>
class WaveCalls {
public:
    using Handle = Device*;

    WaveCalls(audio::Direction direction, std::uint32_t openMessage, std::uint32_t closeMessage)
        : m_direction(direction), m_openMessage(openMessage), m_closeMessage(closeMessage)
    {
    }

    MMRESULT open(Handle* out, std::uint32_t deviceId, const WAVEFORMATEX* format, const Notify& notify,
                  std::uint32_t flags)
    {
        if (flags & WAVE_FORMAT_QUERY) return openWaveStream(m_direction, deviceId, format, flags, {}, nullptr);
        if (!out) return MMSYSERR_INVALPARAM;
        if (MMRESULT r = checkNotify(notify)) return r;
        Handle handle = m_registry.reserve();
        std::shared_ptr<WaveStream> stream;
        if (MMRESULT r = openWaveStream(m_direction, deviceId, format, flags, deliveryFor(notify, handle), &stream)) {
            m_registry.unreserve(handle);
            return r;
        }
        m_registry.add(handle, stream);
        stream->notify(m_openMessage);
        *out = handle;
        return MMSYSERR_NOERROR;
    }

    // Runs `call` on the handle's stream, or refuses an unknown handle.
    template <typename Call>
    MMRESULT with(Handle handle, Call call)
    {
        const std::shared_ptr<WaveStream> stream = handle ? m_registry.find(handle) : nullptr;
        if (!stream) return MMSYSERR_INVALHANDLE;
        return call(*stream);
    }

    MMRESULT close(Handle handle)
    {
        const std::shared_ptr<WaveStream> stream = handle ? m_registry.find(handle) : nullptr;
        if (!stream) return MMSYSERR_INVALHANDLE;
        if (MMRESULT r = stream->close()) return r;
        m_registry.remove(handle);
        stream->notify(m_closeMessage);
        if (auto notifier = stream->notifier()) notifier->finish();
        return MMSYSERR_NOERROR;
    }

private:
    static MMRESULT checkNotify(const Notify& notify)
    {
        switch (notify.mode) {
        case CALLBACK_NULL: return MMSYSERR_NOERROR;
        case CALLBACK_THREAD: return notify.thread != 0 ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
        case CALLBACK_FUNCTION: return notify.function ? MMSYSERR_NOERROR : MMSYSERR_INVALPARAM;
        default: return MMSYSERR_INVALFLAG;
        }
    }

    static WaveNotifier::Deliver deliveryFor(const Notify& notify, Handle handle)
    {
        switch (notify.mode) {
        case CALLBACK_THREAD:
            return [thread = notify.thread, handle](std::uint32_t message, WAVEHDR* header) {
                // A thread that has ended takes no notices; there is nobody left to tell.
                thread::postThreadMessage(thread, {message, reinterpret_cast<std::uintptr_t>(handle),
                                                   reinterpret_cast<std::intptr_t>(header)});
            };
        case CALLBACK_FUNCTION:
            return [function = notify.function, instance = notify.instance, handle](std::uint32_t message,
                                                                                    WAVEHDR* header) {
                function(handle, message, instance, reinterpret_cast<std::uintptr_t>(header), 0);
            };
        default: return {};
        }
    }

    HandleRegistry<Device> m_registry;
    const audio::Direction m_direction;
    const std::uint32_t m_openMessage;
    const std::uint32_t m_closeMessage;
};

}  // namespace platform::mm::detail
