/*
 * Turns an open request into a running stream, refusing bad flags, device numbers and formats
 * before the backend is asked. A format query ends with the backend's answer. A real open takes
 * the device first, then the notifier thread, then the stream that holds both, and *out is set
 * only once the service thread runs.
 */
#include "platform/mm/wave_open.h"

#include "platform/audio/backend.h"
#include "platform/trace/trace.h"

namespace platform::mm::detail {
namespace {
// Callback modes may also be given in the flags; they are taken from the notify record.
constexpr std::uint32_t kCallbackMask = 0x70000;
}  // namespace

MMRESULT pcmFormatOf(const WAVEFORMATEX* format, audio::PcmFormat* out)
{
    if (!format) return MMSYSERR_INVALPARAM;
    if (format->wFormatTag != WAVE_FORMAT_PCM) return WAVERR_BADFORMAT;
    audio::PcmFormat pcm{format->nSamplesPerSec, format->nChannels, format->wBitsPerSample};
    // On a refusal *out keeps what it held.
    if (!pcm.isValid()) return WAVERR_BADFORMAT;
    *out = pcm;
    return MMSYSERR_NOERROR;
}

MMRESULT resultOf(audio::DeviceStatus status)
{
    switch (status) {
    case audio::DeviceStatus::ok: return MMSYSERR_NOERROR;
    case audio::DeviceStatus::no_device: return MMSYSERR_NODRIVER;
    case audio::DeviceStatus::busy: return MMSYSERR_ALLOCATED;
    case audio::DeviceStatus::bad_format: return WAVERR_BADFORMAT;
    // An interrupted wait has no wave code of its own, so it shares the general error with a
    // failed device.
    case audio::DeviceStatus::woken:
    case audio::DeviceStatus::failed: break;
    }
    return MMSYSERR_ERROR;
}

MMRESULT openWaveStream(audio::Direction direction, std::uint32_t deviceId, const WAVEFORMATEX* format,
                        std::uint32_t flags, WaveNotifier::Deliver deliver, std::shared_ptr<WaveStream>* out)
{
    // Callback bits pass this check but choose nothing here; any other unknown bit is refused.
    if (flags & ~(WAVE_FORMAT_QUERY | kCallbackMask)) return MMSYSERR_INVALFLAG;
    // One device: the backend's default, under the mapper's number or as device 0.
    if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
    audio::PcmFormat pcm;
    if (MMRESULT r = pcmFormatOf(format, &pcm)) return r;
    audio::Backend& backend = audio::currentBackend();
    // Answered before `out` is checked, so a query may pass a null one.
    if (flags & WAVE_FORMAT_QUERY) return resultOf(backend.query(direction, pcm).status);
    if (!out) return MMSYSERR_INVALPARAM;

    audio::DeviceError error;
    std::unique_ptr<audio::Device> device = backend.open(direction, pcm, &error);
    if (!device) {
        traceWarning("wave %s: %s", direction == audio::Direction::playback ? "out" : "in", error.text.c_str());
        const MMRESULT r = resultOf(error.status);
        // Without a device the call must not report success, even if the status left in `error` is
        // ok.
        return r ? r : MMSYSERR_ERROR;
    }
    std::shared_ptr<WaveNotifier> notifier;
    if (deliver) {
        notifier = WaveNotifier::start(std::move(deliver));
        if (!notifier) return MMSYSERR_NOMEM;
    }
    auto stream = std::make_shared<WaveStream>(std::move(device), notifier);
    if (!stream->startService()) {
        // The notifier's thread keeps its own state alive and waits for notices, so dropping the
        // pointer would not end it; finish() does.
        if (notifier) notifier->finish();
        return MMSYSERR_NOMEM;
    }
    *out = std::move(stream);
    return MMSYSERR_NOERROR;
}

}  // namespace platform::mm::detail
