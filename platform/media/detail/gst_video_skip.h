#pragma once
// Keeps the picture of a medium from ever being decoded.

#include <gst/gst.h>

namespace platform::media::detail {

// Connects to playbin's element-setup: every decoding bin that appears inside the pipeline
// (uridecodebin, its decodebins) is told to skip decoders of video and images, so only the sound
// streams are decoded. The pipeline's flags already leave out the video sink; this saves the
// decoding itself.
void skipVideoDecoding(GstElement* playbin);

// The decision, for one factory that a decoding bin is about to try: true for decoders of video
// or of images. Any thread (decoding bins ask on their streaming threads).
bool decodesPicture(GstElementFactory* factory);

}  // namespace platform::media::detail
