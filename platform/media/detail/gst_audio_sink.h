#pragma once
// Where a window's sound goes.

#include "platform/media/detail/gst_ref.h"

namespace platform::media::detail {

// pulsesink when a PulseAudio server (or PipeWire's) answers now; otherwise autoaudiosink, which
// tries ALSA and ends at a silent sink that still keeps time, so the medium plays unheard rather
// than failing. The choice is traced (plyra.trace). Window thread; blocks only for
// the server's answer. Null only when GStreamer has neither element.
GstRef<GstElement> makeAudioSink();

}  // namespace platform::media::detail
