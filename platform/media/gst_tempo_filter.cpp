#include "platform/media/detail/gst_tempo_filter.h"

#include "platform/media/tempo_engine.h"
#include "platform/trace/trace.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform::media::detail {
namespace {

constexpr double kMinPitchRatio = 0.5;
constexpr double kMaxPitchRatio = 2.0;
// A loop's seam (the end of a segment seek's segment, then its next segment without a flush) is
// cross-faded over this long, and the next segment's start may move this far to meet the end in
// phase: a tone goes on without a click.
constexpr int kSeamFadeMs = 10;
constexpr int kSeamSearchMs = 6;

// The element's own state. The stream part is touched only by the stream's thread, which runs
// the chain function and the serialized events with the sink pad's stream lock held; the
// atomics are read and written from any thread.
struct TempoState {
    std::atomic<double> pitch{1.0};        // the property, as last set
    std::atomic<GstClockTime> latency{0};  // the engine's, in time, for latency queries
    std::unique_ptr<TempoEngine> engine;   // null before caps, or when none was made
    int channels = 0;                      // of the caps; 0 before caps
    int rateHz = 0;
    GstSegment in;                                // the segment that came in
    double rate = 1.0;                            // its rate, when the engine re-times it
    bool running = false;                         // frames went into the engine since its reset
    double enginePitch = 1.0;                     // the pitch the engine was last given
    GstClockTime outStart = GST_CLOCK_TIME_NONE;  // the time of the run's first output frame
    guint64 outFrames = 0;                        // output frames pushed since then
    bool discont = true;                          // the next output buffer follows a gap
    // Loops. A segment seek's segment ends where the next one goes on without a flush: its last
    // fade's frames are held back, and the next run's first frames are faded in over them.
    bool loopSegment = false;
    int fadeFrames = 0;  // at the caps' rate
    int searchFrames = 0;
    std::vector<std::int16_t> held;  // a loop segment's last output frames, not pushed yet
    bool seam = false;               // `held` ends the segment before; the next run fades from it
    std::vector<std::int16_t> head;  // that run's first frames, gathered to place the fade
    GstSegment pending;              // its segment, pushed once the fade is placed
    GstClockTime cut = 0;            // running time the seams took out since the last flush
};

struct PlyraTempo {
    GstElement parent;
    GstPad* sinkPad;
    GstPad* srcPad;
    TempoState* state;
};

struct PlyraTempoClass {
    GstElementClass parent_class;
};

enum { PROP_0, PROP_PITCH };

GType plyra_tempo_get_type();
G_DEFINE_TYPE(PlyraTempo, plyra_tempo, GST_TYPE_ELEMENT)

PlyraTempo* asTempo(gpointer p)
{
    return G_TYPE_CHECK_INSTANCE_CAST(p, plyra_tempo_get_type(), PlyraTempo);
}

// The time `ts` of the input segment has once re-timed: the same running time, in the output
// segment, whose rate is 1.
GstClockTime outputTime(const TempoState& s, GstClockTime ts)
{
    if (!GST_CLOCK_TIME_IS_VALID(ts) || s.rate == 1.0) return ts;
    if (ts < s.in.start) return ts;
    return s.in.start + static_cast<GstClockTime>(static_cast<double>(ts - s.in.start) / s.rate);
}

// A loop segment runs through the engine even at rate 1 and the medium's pitch (where it gives
// the input as it is), so that its end can be held back for the seam.
bool engineWanted(const TempoState& s)
{
    return s.engine && (s.rate != 1.0 || s.pitch.load() != 1.0 || s.loopSegment);
}

std::size_t framesIn(const TempoState& s, const std::vector<std::int16_t>& v)
{
    return v.size() / static_cast<std::size_t>(s.channels);
}

// Pushes `samples` (whole frames), timed from the start of the run.
GstFlowReturn pushFrames(PlyraTempo* self, const std::int16_t* samples, std::size_t count)
{
    TempoState& s = *self->state;
    const guint64 got = count / static_cast<std::size_t>(s.channels);
    if (got == 0) return GST_FLOW_OK;
    GstBuffer* out = gst_buffer_new_memdup(samples, got * static_cast<guint64>(s.channels) * sizeof(std::int16_t));
    if (!out) return GST_FLOW_ERROR;
    if (GST_CLOCK_TIME_IS_VALID(s.outStart)) {
        const GstClockTime from = s.outStart + gst_util_uint64_scale_int(s.outFrames, GST_SECOND, s.rateHz);
        const GstClockTime to = s.outStart + gst_util_uint64_scale_int(s.outFrames + got, GST_SECOND, s.rateHz);
        GST_BUFFER_PTS(out) = from;
        GST_BUFFER_DURATION(out) = to - from;
    }
    s.outFrames += got;
    if (s.discont) {
        GST_BUFFER_FLAG_SET(out, GST_BUFFER_FLAG_DISCONT);
        s.discont = false;
    }
    return gst_pad_push(self->srcPad, out);
}

// In a loop segment the last fade's frames stay back; the rest goes on.
GstFlowReturn pushHolding(PlyraTempo* self, const std::int16_t* samples, std::size_t count)
{
    TempoState& s = *self->state;
    if (!s.loopSegment) return pushFrames(self, samples, count);
    s.held.insert(s.held.end(), samples, samples + count);
    const std::size_t keep = static_cast<std::size_t>(s.fadeFrames) * static_cast<std::size_t>(s.channels);
    if (s.held.size() <= keep) return GST_FLOW_OK;
    const std::size_t out = s.held.size() - keep;
    const GstFlowReturn flow = pushFrames(self, s.held.data(), out);
    s.held.erase(s.held.begin(), s.held.begin() + static_cast<std::ptrdiff_t>(out));
    return flow;
}

GstFlowReturn pushHeld(PlyraTempo* self)
{
    TempoState& s = *self->state;
    const GstFlowReturn flow = pushFrames(self, s.held.data(), s.held.size());
    s.held.clear();
    return flow;
}

GstEvent* segmentEvent(const TempoState& s, GstSegment segment, guint32 seqnum)
{
    segment.base = segment.base > s.cut ? segment.base - s.cut : 0;
    GstEvent* event = gst_event_new_segment(&segment);
    if (seqnum != GST_SEQNUM_INVALID) gst_event_set_seqnum(event, seqnum);
    return event;
}

// The seam: where the next run's first frames, moved by up to the search, match the held end
// best (normalised correlation), the end fades into them; the next segment goes out first, its
// running time shortened by what the fade overlaps and the move skips, so that the sink plays on
// without a gap.
GstFlowReturn closeSeam(PlyraTempo* self)
{
    TempoState& s = *self->state;
    const std::size_t c = static_cast<std::size_t>(s.channels);
    const std::size_t tail = framesIn(s, s.held);
    const std::size_t head = framesIn(s, s.head);
    std::size_t best = 0;
    if (head >= tail) {
        double bestScore = -2.0;
        const std::size_t reach = std::min(static_cast<std::size_t>(s.searchFrames), head - tail);
        for (std::size_t d = 0; d <= reach; ++d) {
            double xy = 0, xx = 0, yy = 0;
            for (std::size_t i = 0; i < tail * c; ++i) {
                const double x = s.held[i], y = s.head[d * c + i];
                xy += x * y;
                xx += x * x;
                yy += y * y;
            }
            const double score = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
            if (score > bestScore) {
                bestScore = score;
                best = d;
            }
        }
    }
    s.seam = false;
    if (head == 0) {
        // Nothing came after the seam: the end goes out whole, in its own segment.
        const GstFlowReturn flow = pushHeld(self);
        gst_pad_push_event(self->srcPad, segmentEvent(s, s.pending, GST_SEQNUM_INVALID));
        return flow;
    }
    const std::size_t overlap = std::min(tail, head - best);
    // The fade lays the held end over the run's frames, and the move skips `best` of them: the
    // run's running time starts that much earlier, and its frames are timed from the one it
    // starts with, so that the sink plays on without a gap and the positions stay the medium's.
    s.cut += gst_util_uint64_scale_int(tail + best, GST_SECOND, s.rateHz);
    s.outFrames = best;
    if (!gst_pad_push_event(self->srcPad, segmentEvent(s, s.pending, GST_SEQNUM_INVALID))) return GST_FLOW_ERROR;
    std::vector<std::int16_t> out(s.head.begin() + static_cast<std::ptrdiff_t>(best * c), s.head.end());
    for (std::size_t i = 0; i < overlap; ++i) {
        const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(tail);
        for (std::size_t k = 0; k < c; ++k) {
            const double v = s.held[i * c + k] * (1.0 - w) + out[i * c + k] * w;
            out[i * c + k] = static_cast<std::int16_t>(std::lround(v));
        }
    }
    // What the fade did not reach of the held end (a run shorter than the fade) is left out.
    s.held.clear();
    s.head.clear();
    return pushHolding(self, out.data(), out.size());
}

// Output on its way: after a seam it is gathered until the fade can be placed.
GstFlowReturn emit(PlyraTempo* self, const std::int16_t* samples, std::size_t count)
{
    TempoState& s = *self->state;
    if (!s.seam) return pushHolding(self, samples, count);
    s.head.insert(s.head.end(), samples, samples + count);
    if (framesIn(s, s.head) < framesIn(s, s.held) + static_cast<std::size_t>(s.searchFrames)) return GST_FLOW_OK;
    return closeSeam(self);
}

// Sends on what the engine has ready.
GstFlowReturn pushReady(PlyraTempo* self)
{
    TempoState& s = *self->state;
    const std::size_t frames = s.engine->readyFrames();
    if (frames == 0) return GST_FLOW_OK;
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(s.channels));
    out.resize(s.engine->take(out));
    return emit(self, out.data(), out.size());
}

// The input ended or changes its segment: what the engine holds back goes out, and the next
// frames start a new run.
GstFlowReturn drain(PlyraTempo* self)
{
    TempoState& s = *self->state;
    if (!s.running) return GST_FLOW_OK;
    s.engine->finish();
    const GstFlowReturn flow = pushReady(self);
    s.engine->reset();
    s.running = false;
    return flow;
}

void forget(TempoState& s)
{
    if (s.engine) s.engine->reset();
    s.running = false;
    s.discont = true;
    s.held.clear();
    s.head.clear();
    s.seam = false;
    s.cut = 0;
}

GstFlowReturn chain(GstPad*, GstObject* parent, GstBuffer* buffer)
{
    PlyraTempo* self = asTempo(parent);
    TempoState& s = *self->state;
    if (s.channels == 0) {
        gst_buffer_unref(buffer);
        return GST_FLOW_NOT_NEGOTIATED;
    }
    if (!engineWanted(s)) {
        const GstFlowReturn flow = drain(self);  // the pitch came back to 1 at rate 1
        if (flow != GST_FLOW_OK) {
            gst_buffer_unref(buffer);
            return flow;
        }
        return gst_pad_push(self->srcPad, buffer);
    }
    const double pitch = s.pitch.load();
    if (!s.running) {
        s.running = true;
        s.outStart = outputTime(s, GST_BUFFER_PTS(buffer));
        s.outFrames = 0;
        s.engine->setFactor(1.0 / s.rate);
        s.engine->setPitch(pitch);
        s.enginePitch = pitch;
    } else if (pitch != s.enginePitch) {
        s.engine->setPitch(pitch);
        s.enginePitch = pitch;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        gst_buffer_unref(buffer);
        return GST_FLOW_ERROR;
    }
    const std::size_t frameBytes = static_cast<std::size_t>(s.channels) * sizeof(std::int16_t);
    const std::size_t samples = map.size / frameBytes * static_cast<std::size_t>(s.channels);
    s.engine->put(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(map.data), samples));
    gst_buffer_unmap(buffer, &map);
    gst_buffer_unref(buffer);
    return pushReady(self);
}

GstFlowReturn finishOutput(PlyraTempo* self);

bool takeCaps(PlyraTempo* self, GstCaps* caps)
{
    TempoState& s = *self->state;
    GstAudioInfo info;
    if (!gst_audio_info_from_caps(&info, caps) || GST_AUDIO_INFO_FORMAT(&info) != GST_AUDIO_FORMAT_S16LE ||
        GST_AUDIO_INFO_LAYOUT(&info) != GST_AUDIO_LAYOUT_INTERLEAVED)
        return false;
    const int channels = GST_AUDIO_INFO_CHANNELS(&info);
    const int rateHz = GST_AUDIO_INFO_RATE(&info);
    if (channels == s.channels && rateHz == s.rateHz) return true;
    finishOutput(self);
    s.channels = channels;
    s.rateHz = rateHz;
    s.engine = makeTempoEngine(channels, rateHz);
    s.running = false;
    s.discont = true;
    s.fadeFrames = std::max(1, rateHz * kSeamFadeMs / 1000);
    s.searchFrames = rateHz * kSeamSearchMs / 1000;
    if (!s.engine) trace("media: no tempo engine for %d channels at %d Hz: the tempo stays at 1.0", channels, rateHz);
    const std::int64_t frames = s.engine ? s.engine->latencyFrames() : 0;
    s.latency.store(
        gst_util_uint64_scale_int(static_cast<guint64>(std::max<std::int64_t>(frames, 0)), GST_SECOND, rateHz));
    return true;
}

// A segment at rate r goes on at rate 1, stretched by 1 / r, with r as its applied rate: the
// sink plays it in real time and its positions are the medium's. A segment that follows a loop
// segment without a flush is its seam: it goes out once the fade is placed (closeSeam).
gboolean takeSegment(PlyraTempo* self, GstEvent* event)
{
    TempoState& s = *self->state;
    const bool afterLoop = s.loopSegment;
    drain(self);
    if (s.seam) closeSeam(self);  // the run after the last seam was shorter than the fade
    GstSegment segment;
    gst_event_copy_segment(event, &segment);
    const guint32 seqnum = gst_event_get_seqnum(event);
    gst_event_unref(event);
    s.in = segment;
    const bool time = segment.format == GST_FORMAT_TIME;
    const bool retimed = s.engine && time && segment.rate > 0 && segment.rate != 1.0;
    s.rate = retimed ? segment.rate : 1.0;
    s.loopSegment = s.engine && time && segment.rate > 0 && (segment.flags & GST_SEGMENT_FLAG_SEGMENT) != 0 &&
                    GST_CLOCK_TIME_IS_VALID(segment.stop);
    GstSegment out = segment;
    if (retimed) {
        out.rate = 1.0;
        out.applied_rate = segment.applied_rate * segment.rate;
        if (GST_CLOCK_TIME_IS_VALID(segment.stop)) out.stop = outputTime(s, segment.stop);
        if (GST_CLOCK_TIME_IS_VALID(segment.position)) out.position = outputTime(s, segment.position);
        if (GST_CLOCK_TIME_IS_VALID(segment.duration))
            out.duration = static_cast<GstClockTime>(static_cast<double>(segment.duration) / segment.rate);
    }
    if (afterLoop && time && !s.held.empty()) {
        s.seam = true;
        s.pending = out;
        return TRUE;
    }
    s.discont = true;
    if (!s.held.empty()) pushHeld(self);
    return gst_pad_push_event(self->srcPad, segmentEvent(s, out, seqnum));
}

// The end of the output for now (the end of the stream, a gap, new caps): nothing stays held.
GstFlowReturn finishOutput(PlyraTempo* self)
{
    TempoState& s = *self->state;
    GstFlowReturn flow = drain(self);
    if (s.seam) flow = closeSeam(self);
    if (!s.held.empty()) flow = pushHeld(self);
    return flow;
}

gboolean sinkEvent(GstPad* pad, GstObject* parent, GstEvent* event)
{
    PlyraTempo* self = asTempo(parent);
    TempoState& s = *self->state;
    switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_CAPS: {
        GstCaps* caps = nullptr;
        gst_event_parse_caps(event, &caps);
        if (!takeCaps(self, caps)) {
            gst_event_unref(event);
            return FALSE;
        }
        return gst_pad_push_event(self->srcPad, event);
    }
    case GST_EVENT_SEGMENT: return takeSegment(self, event);
    case GST_EVENT_FLUSH_STOP: forget(s); return gst_pad_push_event(self->srcPad, event);
    case GST_EVENT_EOS: finishOutput(self); return gst_pad_push_event(self->srcPad, event);
    case GST_EVENT_GAP: {
        finishOutput(self);
        GstClockTime ts = GST_CLOCK_TIME_NONE, duration = GST_CLOCK_TIME_NONE;
        gst_event_parse_gap(event, &ts, &duration);
        if (s.rate == 1.0 || !GST_CLOCK_TIME_IS_VALID(ts)) return gst_pad_push_event(self->srcPad, event);
        const GstClockTime from = outputTime(s, ts);
        const GstClockTime to = GST_CLOCK_TIME_IS_VALID(duration) ? outputTime(s, ts + duration) : GST_CLOCK_TIME_NONE;
        gst_event_unref(event);
        return gst_pad_push_event(
            self->srcPad, gst_event_new_gap(from, GST_CLOCK_TIME_IS_VALID(to) ? to - from : GST_CLOCK_TIME_NONE));
    }
    default: return gst_pad_event_default(pad, parent, event);
    }
}

// The engine holds back up to its latency: a live pipeline must wait that much longer.
gboolean srcQuery(GstPad* pad, GstObject* parent, GstQuery* query)
{
    PlyraTempo* self = asTempo(parent);
    if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) return gst_pad_query_default(pad, parent, query);
    if (!gst_pad_peer_query(self->sinkPad, query)) return FALSE;
    gboolean live = FALSE;
    GstClockTime min = 0, max = GST_CLOCK_TIME_NONE;
    gst_query_parse_latency(query, &live, &min, &max);
    const GstClockTime ours = self->state->latency.load();
    gst_query_set_latency(query, live, min + ours, GST_CLOCK_TIME_IS_VALID(max) ? max + ours : max);
    return TRUE;
}

GstStateChangeReturn changeState(GstElement* element, GstStateChange transition)
{
    PlyraTempo* self = asTempo(element);
    const GstStateChangeReturn result = GST_ELEMENT_CLASS(plyra_tempo_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        // The streaming thread has stopped: the stream starts anew from its caps.
        TempoState& s = *self->state;
        forget(s);
        s.engine.reset();
        s.channels = 0;
        s.rateHz = 0;
        s.rate = 1.0;
        s.loopSegment = false;
        gst_segment_init(&s.in, GST_FORMAT_UNDEFINED);
    }
    return result;
}

void setProperty(GObject* object, guint id, const GValue* value, GParamSpec* property)
{
    if (id == PROP_PITCH)
        asTempo(object)->state->pitch.store(g_value_get_double(value));
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
}

void getProperty(GObject* object, guint id, GValue* value, GParamSpec* property)
{
    if (id == PROP_PITCH)
        g_value_set_double(value, asTempo(object)->state->pitch.load());
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, property);
}

void finalize(GObject* object)
{
    delete asTempo(object)->state;
    G_OBJECT_CLASS(plyra_tempo_parent_class)->finalize(object);
}

GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) S16LE, layout = (string) interleaved, rate = (int) [ 1, MAX ], "
                    "channels = (int) [ 1, 16 ]"));
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) S16LE, layout = (string) interleaved, rate = (int) [ 1, MAX ], "
                    "channels = (int) [ 1, 16 ]"));

void plyra_tempo_class_init(PlyraTempoClass* klass)
{
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    objectClass->set_property = setProperty;
    objectClass->get_property = getProperty;
    objectClass->finalize = finalize;
    g_object_class_install_property(
        objectClass, PROP_PITCH,
        g_param_spec_double("pitch", "Pitch", "Ratio of the frequencies heard to the medium's, the length kept",
                            kMinPitchRatio, kMaxPitchRatio, 1.0,
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    elementClass->change_state = changeState;
    gst_element_class_set_static_metadata(elementClass, "Plyra tempo and pitch", "Filter/Effect/Audio",
                                          "Plays at the seek's rate with the pitch kept, and shifts the pitch",
                                          "Plyra");
    gst_element_class_add_static_pad_template(elementClass, &sinkTemplate);
    gst_element_class_add_static_pad_template(elementClass, &srcTemplate);
}

void plyra_tempo_init(PlyraTempo* self)
{
    self->state = new TempoState();
    gst_segment_init(&self->state->in, GST_FORMAT_UNDEFINED);
    self->sinkPad = gst_pad_new_from_static_template(&sinkTemplate, "sink");
    gst_pad_set_chain_function(self->sinkPad, chain);
    gst_pad_set_event_function(self->sinkPad, sinkEvent);
    GST_PAD_SET_PROXY_CAPS(self->sinkPad);
    gst_element_add_pad(GST_ELEMENT(self), self->sinkPad);
    self->srcPad = gst_pad_new_from_static_template(&srcTemplate, "src");
    gst_pad_set_query_function(self->srcPad, srcQuery);
    GST_PAD_SET_PROXY_CAPS(self->srcPad);
    gst_element_add_pad(GST_ELEMENT(self), self->srcPad);
}

}  // namespace

bool registerTempoElement()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        registered = gst_element_register(nullptr, kTempoElementName, GST_RANK_NONE, plyra_tempo_get_type()) != FALSE;
    });
    return registered;
}

GstRef<GstElement> makeTempoFilter()
{
    if (!hasTempoEngineFactory() || !registerTempoElement()) return {};
    auto bin = GstRef<GstElement>::adopt(gst_bin_new("plyra-tempo-filter"));
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* tempo = gst_element_factory_make(kTempoElementName, "tempo");
    if (!convert || !tempo) {
        if (convert) gst_object_unref(convert);
        if (tempo) gst_object_unref(tempo);
        return {};
    }
    gst_bin_add_many(GST_BIN(bin.get()), convert, tempo, nullptr);  // the bin takes the floating refs
    if (!gst_element_link(convert, tempo)) return {};
    GstPad* sink = gst_element_get_static_pad(convert, "sink");
    GstPad* src = gst_element_get_static_pad(tempo, "src");
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(bin.get(), gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);
    return bin;
}

void setTempoFilterPitch(GstElement* filter, double ratio)
{
    if (!filter) return;
    ratio = std::clamp(ratio, kMinPitchRatio, kMaxPitchRatio);
    if (GST_IS_BIN(filter)) {
        auto tempo = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(filter), "tempo"));
        if (tempo) g_object_set(tempo.get(), "pitch", ratio, nullptr);
        return;
    }
    g_object_set(filter, "pitch", ratio, nullptr);
}

}  // namespace platform::media::detail
