#include "platform/mm/wave_missing.h"

#include "platform/audio/backend.h"
#include "platform/mm/wave_open.h"

namespace platform::mm {
namespace {

std::optional<std::string> missingDevice(audio::Direction direction, const WAVEFORMATEX& format)
{
    // A format no device could carry is still a question a present device answers: ask with a
    // plain one instead, so that only the device's presence is asked about.
    audio::PcmFormat pcm{22050, 1, 16};
    if (detail::pcmFormatOf(&format, &pcm) != MMSYSERR_NOERROR) pcm = audio::PcmFormat{22050, 1, 16};
    const audio::DeviceError answer = audio::currentBackend().query(direction, pcm);
    if (answer.status != audio::DeviceStatus::no_device) return std::nullopt;
    return answer.text;
}

}  // namespace

std::optional<std::string> waveOutMissingDevice(const WAVEFORMATEX& format)
{
    return missingDevice(audio::Direction::playback, format);
}

std::optional<std::string> waveInMissingDevice(const WAVEFORMATEX& format)
{
    return missingDevice(audio::Direction::capture, format);
}

}  // namespace platform::mm
