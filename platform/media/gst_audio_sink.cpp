#include "platform/media/detail/gst_audio_sink.h"

#include "platform/mm/wave_missing.h"
#include "platform/trace/trace.h"

namespace platform::media::detail {
namespace {

// pulsesink connects to the server when it goes to READY, so READY succeeding means a server
// answers. It is put back to NULL: the pipeline brings it up again with the rest.
bool pulseServerAnswers(GstElement* pulse)
{
    const bool answers = gst_element_set_state(pulse, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(pulse, GST_STATE_NULL);
    return answers;
}

}  // namespace

GstRef<GstElement> makeAudioSink()
{
    auto pulse = GstRef<GstElement>::adopt(gst_element_factory_make("pulsesink", nullptr));
    if (pulse && pulseServerAnswers(pulse.get())) {
        trace("media: sound goes to PulseAudio (pulsesink)");
        return pulse;
    }
    trace(pulse ? "media: no PulseAudio server answers: sound goes to autoaudiosink"
                : "media: no pulsesink element: sound goes to autoaudiosink");
    return GstRef<GstElement>::adopt(gst_element_factory_make("autoaudiosink", nullptr));
}

std::optional<std::string> missingAudioOutput()
{
    auto pulse = GstRef<GstElement>::adopt(gst_element_factory_make("pulsesink", nullptr));
    if (pulse && pulseServerAnswers(pulse.get())) return std::nullopt;
    // autoaudiosink's next choice is ALSA's default device: the one the raw PCM path opens.
    platform::mm::WAVEFORMATEX format;
    format.wFormatTag = platform::mm::WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    return platform::mm::waveOutMissingDevice(format);
}

}  // namespace platform::media::detail
