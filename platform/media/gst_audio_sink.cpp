#include "platform/media/detail/gst_audio_sink.h"

#include "platform/audio/backend.h"
#include "platform/trace/trace.h"

namespace platform::media::detail {
namespace {

// pulsesink connects to the server when it goes to READY, so READY succeeding means a server
// answers.
bool goesReady(GstElement* pulse)
{
    if (gst_element_set_state(pulse, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) return true;
    gst_element_set_state(pulse, GST_STATE_NULL);
    return false;
}

bool pulseServerAnswers(GstElement* pulse)
{
    const bool answers = goesReady(pulse);
    gst_element_set_state(pulse, GST_STATE_NULL);
    return answers;
}

}  // namespace

GstRef<GstElement> makeAudioSink()
{
    auto pulse = GstRef<GstElement>::adopt(gst_element_factory_make("pulsesink", nullptr));
    // The sink stays READY, connected: the pipeline takes it as it is, without a second
    // connection to the server (the first costs a medium's open some milliseconds).
    if (pulse && goesReady(pulse.get())) {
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
    // autoaudiosink's next choice is ALSA's default device, the one the raw PCM path opens:
    // whatever keeps it from opening (none there, in use, failing) leaves autoaudiosink only its
    // silent fake sink. A format it refuses does not: the sink negotiates one it takes.
    const audio::DeviceError answer = audio::currentBackend().query(audio::Direction::playback, {44100, 2, 16});
    if (answer.ok() || answer.status == audio::DeviceStatus::bad_format) return std::nullopt;
    return answer.text;
}

}  // namespace platform::media::detail
