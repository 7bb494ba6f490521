#pragma once
// Where a window's sound goes.

#include "platform/media/detail/gst_ref.h"

#include <optional>
#include <string>

namespace platform::media::detail {

// pulsesink when a PulseAudio server (or PipeWire's) answers now; otherwise autoaudiosink, which
// tries ALSA and ends at a silent sink that still keeps time, so the medium plays unheard rather
// than failing. The choice is traced (plyra.trace). Window thread; blocks only for
// the server's answer. Null only when GStreamer has neither element. A pulsesink comes READY
// (connected): whoever takes it sets it to NULL before the last reference goes, also when no
// pipeline ever linked it.
GstRef<GstElement> makeAudioSink();

// Why makeAudioSink's sink would be heard nowhere now: no PulseAudio server answers and ALSA's
// default device cannot be opened either, whether there is none or it is in use or fails
// (autoaudiosink would end at its silent sink); ALSA's words for it. Nothing when the sound would be heard. Any thread.
std::optional<std::string> missingAudioOutput();

}  // namespace platform::media::detail
