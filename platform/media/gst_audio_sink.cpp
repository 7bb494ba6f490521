#include "platform/media/detail/gst_audio_sink.h"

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

}  // namespace platform::media::detail
