#pragma once
// The GStreamer engine: each window is a playbin that plays only the sound of its medium. Its
// video is never decoded and no video sink exists. Sound goes to PulseAudio through pulsesink
// when a server answers, otherwise to autoaudiosink (ALSA, or a silent sink that still keeps time).
//
// Bus messages are handled on the window thread: each window watches its bus on the GLib main
// context of the thread that opened it, which Qt's event loop runs on Linux; and every call on a
// window first handles what is waiting on its bus, so its answers never depend on the loop having
// run. GStreamer itself is started (gst_init) by the first window, not at program start.

#include "platform/media/media_engine.h"

namespace platform::media {

// The process's GStreamer engine; the default engine.
MediaEngine& gstreamerEngine();

}  // namespace platform::media
