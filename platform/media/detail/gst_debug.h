#pragma once
// The media layer's trace: GStreamer's own debug log, category "plyra-media"
// (GST_DEBUG=plyra-media:4 shows it). Off by default; nothing of it reaches the user.

#include <gst/gst.h>

GST_DEBUG_CATEGORY_EXTERN(plyra_media_debug);
#define GST_CAT_DEFAULT plyra_media_debug
