#pragma once
// Starting GStreamer for the process, once, by whichever first needs it (a media window, a
// decoder): gst_init, the missing-plugin messages, and the decoders preferred.

namespace platform::media::detail {

// Whether GStreamer runs; the first call starts it. Any thread.
bool startGstreamer();

}  // namespace platform::media::detail
