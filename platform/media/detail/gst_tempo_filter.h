#pragma once
// The tempo and pitch filter of a media window: an element of our own, "plyratempo", that runs
// the program's re-timing engine (tempo_engine.h) on the stream. It is registered in the process
// (no plugin file) the first time a filter is made.
//
// Tempo follows the rate of the seek, as a pitch-keeping filter must for the positions to stay
// in the medium's own time: a segment at rate r is stretched by 1 / r and goes on as a segment at
// rate 1 whose applied rate is r, so the sink plays it in real time and reports the medium's
// time. Pitch is the element's "pitch" property (a ratio of frequencies), the length kept. At
// rate 1 and pitch 1 the sound passes through untouched. A flush forgets what the engine holds;
// the end of the stream lets it give what it held back.
//
// Caps: interleaved S16LE, any rate, 1 to 16 channels, the same on both sides.

#include "platform/media/detail/gst_ref.h"

namespace platform::media::detail {

// The element's factory name.
inline constexpr const char* kTempoElementName = "plyratempo";

// Registers the element (once per process); false when GStreamer refused it.
bool registerTempoElement();

// playbin's audio filter: a bin of audioconvert (to S16) and the element. Null when no engine
// factory is installed or the element cannot be made.
GstRef<GstElement> makeTempoFilter();

// Sets the pitch ratio on `filter` (a bin from makeTempoFilter, or the element itself); any
// thread. The ratio is clamped to 0.5 … 2.0.
void setTempoFilterPitch(GstElement* filter, double ratio);

}  // namespace platform::media::detail
