/*
 * Puts the element between two bare pads and records what leaves it, so that a test can compare
 * input and output sample by sample. The constructor links the pads, starts the element and sends
 * stream start and caps; a test then sends a segment before its first buffers. Pushing runs the
 * element and the recording callbacks on the calling thread, so output is there to read when the
 * call returns. The records pile up over several pushes until flush() clears the samples and
 * buffers.
 */
#pragma once
// Drives one tempo element ("plyratempo") through pads of the test's own, as a demuxer feeds it
// and a sink takes from it: caps, segments, buffers, flushes and the end go in on the stream's
// thread (the test's), and what comes out is kept: the samples, each buffer's time and the
// segments. No pipeline, no clock: the element answers at once.

#include "platform/media/detail/gst_start.h"
#include "platform/media/detail/gst_tempo_filter.h"

#include <gst/audio/audio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tempo_test {

namespace detail = platform::media::detail;

struct OutBuffer {
    // Also 0 when a buffer came before any segment, so check that segments() is not empty before
    // using it as an index.
    std::size_t segment = 0;  // index of the segment in force
    GstClockTime pts = GST_CLOCK_TIME_NONE;
    GstClockTime duration = GST_CLOCK_TIME_NONE;
    std::size_t frames = 0;
    bool discont = false;
};

class TempoHarness {
public:
    // Another format than S16LE is of use for seeing whether the element takes the caps, through
    // capsTaken(). Samples are fed and recorded as 16-bit values whatever is named here.
    TempoHarness(int channels, int rateHz, const char* format = "S16LE") : m_channels(channels), m_rateHz(rateHz)
    {
        detail::startGstreamer();
        EXPECT_TRUE(detail::registerTempoElement());
        m_element = gst_element_factory_make(detail::kTempoElementName, nullptr);
        // The factory returns a floating reference. No bin adopts the element, so the harness
        // takes the reference itself and the destructor gives it back.
        gst_object_ref_sink(m_element);
        m_src = gst_pad_new("feed", GST_PAD_SRC);
        m_sink = gst_pad_new("take", GST_PAD_SINK);
        // The static callbacks find their harness through this pointer, so it is set before the
        // pads are active and linked.
        gst_pad_set_element_private(m_sink, this);
        gst_pad_set_chain_function(m_sink, &TempoHarness::chain);
        gst_pad_set_event_function(m_sink, &TempoHarness::event);
        // Inactive pads refuse data and events, so both are activated before anything is pushed.
        gst_pad_set_active(m_src, TRUE);
        gst_pad_set_active(m_sink, TRUE);
        GstPad* in = gst_element_get_static_pad(m_element, "sink");
        GstPad* out = gst_element_get_static_pad(m_element, "src");
        EXPECT_EQ(gst_pad_link(m_src, in), GST_PAD_LINK_OK);
        EXPECT_EQ(gst_pad_link(out, m_sink), GST_PAD_LINK_OK);
        gst_object_unref(in);
        gst_object_unref(out);
        gst_element_set_state(m_element, GST_STATE_PLAYING);
        // GStreamer wants stream start, caps and segment in this order ahead of the buffers. The
        // segment is left to the test, which picks its rate.
        gst_pad_push_event(m_src, gst_event_new_stream_start("tempo-test"));
        GstCaps* caps =
            gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, format, "layout", G_TYPE_STRING, "interleaved",
                                "rate", G_TYPE_INT, rateHz, "channels", G_TYPE_INT, channels, nullptr);
        m_capsTaken = gst_pad_push_event(m_src, gst_event_new_caps(caps)) != FALSE;
        // The event holds its own reference to the caps and the push takes over the event, so just
        // this one is left to release.
        gst_caps_unref(caps);
    }
    ~TempoHarness()
    {
        // The element is shut down first, so that it has stopped before the pads it is linked to
        // go away.
        gst_element_set_state(m_element, GST_STATE_NULL);
        gst_pad_set_active(m_src, FALSE);
        gst_pad_set_active(m_sink, FALSE);
        gst_object_unref(m_src);
        gst_object_unref(m_sink);
        gst_object_unref(m_element);
    }
    // The sink pad holds the address of this object, and the destructor releases the references; a
    // copy would break both.
    TempoHarness(const TempoHarness&) = delete;
    TempoHarness& operator=(const TempoHarness&) = delete;

    bool capsTaken() const { return m_capsTaken; }
    GstElement* element() const { return m_element; }

    // A time segment at `rate` from `start`, to `stop` (none by default). A loop's segment (a
    // segment seek's) has the SEGMENT flag and a running time from `base`.
    void segment(double rate, GstClockTime start = 0, GstClockTime stop = GST_CLOCK_TIME_NONE, bool loop = false,
                 GstClockTime base = 0)
    {
        GstSegment s;
        gst_segment_init(&s, GST_FORMAT_TIME);
        // The applied rate stays at the 1.0 of the init, which tells the element that the tempo
        // change is still to be done. Running time is (pts - start) / rate + base: at rate 2 from
        // 1 s with base 3 s, the medium's 2 s falls at 3.5 s.
        s.rate = rate;
        s.start = start;
        s.time = start;
        s.position = start;
        s.stop = stop;
        s.base = base;
        if (loop) s.flags = GST_SEGMENT_FLAG_SEGMENT;
        gst_pad_push_event(m_src, gst_event_new_segment(&s));
    }

    // `samples` from the medium's time `pts` on, in buffers of `piece` frames.
    GstFlowReturn push(std::span<const std::int16_t> samples, GstClockTime pts, std::size_t piece = 1024)
    {
        const std::size_t frames = samples.size() / m_channels;
        for (std::size_t at = 0; at < frames; at += piece) {
            // The last buffer takes what is left: 2500 frames in pieces of 1024 go out as 1024,
            // 1024 and 452.
            const std::size_t n = std::min(piece, frames - at);
            // Copies the samples, two bytes each, so the caller's span need not outlive the call.
            GstBuffer* b = gst_buffer_new_memdup(samples.data() + at * m_channels, n * m_channels * 2);
            // Computed from the frame index and not by adding up durations, so rounding does not
            // build up. At 44100 Hz frame 1024 lies at 23219954 ns.
            GST_BUFFER_PTS(b) = pts + gst_util_uint64_scale_int(at, GST_SECOND, m_rateHz);
            GST_BUFFER_DURATION(b) = gst_util_uint64_scale_int(n, GST_SECOND, m_rateHz);
            // The push takes over the buffer whatever it returns, so there is nothing to release
            // when the loop stops early.
            const GstFlowReturn flow = gst_pad_push(m_src, b);
            if (flow != GST_FLOW_OK) return flow;
        }
        return GST_FLOW_OK;
    }

    // A flush drops the segment held on the pads, so send a new one before pushing again. The
    // recorded segments and the ended flag stay, and the segment index of later buffers counts on
    // from the earlier ones.
    void flush()
    {
        gst_pad_push_event(m_src, gst_event_new_flush_start());
        gst_pad_push_event(m_src, gst_event_new_flush_stop(TRUE));
        m_samples.clear();
        m_buffers.clear();
    }
    void end() { gst_pad_push_event(m_src, gst_event_new_eos()); }
    void setPitch(double ratio) { detail::setTempoFilterPitch(m_element, ratio); }

    // The latency the element adds to a live upstream's 10 ms.
    GstClockTime latencyAdded()
    {
        GstQuery* q = gst_query_new_latency();
        GstPad* out = gst_element_get_static_pad(m_element, "src");
        // The query enters at the element's source pad and is passed upstream to the feeding pad,
        // which answers here as a live source of 10 ms. If 35 ms come back, the element has added
        // 25.
        gst_pad_set_query_function(m_src, [](GstPad*, GstObject*, GstQuery* query) -> gboolean {
            if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) return FALSE;
            gst_query_set_latency(query, TRUE, 10 * GST_MSECOND, GST_CLOCK_TIME_NONE);
            return TRUE;
        });
        GstClockTime min = 0;
        if (gst_pad_query(out, q)) gst_query_parse_latency(q, nullptr, &min, nullptr);
        gst_object_unref(out);
        gst_query_unref(q);
        return min - 10 * GST_MSECOND;
    }

    const std::vector<std::int16_t>& samples() const { return m_samples; }
    const std::vector<OutBuffer>& buffers() const { return m_buffers; }
    const std::vector<GstSegment>& segments() const { return m_segments; }
    bool ended() const { return m_ended; }

private:
    static GstFlowReturn chain(GstPad* pad, GstObject*, GstBuffer* buffer)
    {
        auto* self = static_cast<TempoHarness*>(gst_pad_get_element_private(pad));
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_READ);
        const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
        self->m_samples.insert(self->m_samples.end(), s, s + map.size / 2);
        // The newest segment is the one in force, since events and buffers arrive in stream order.
        self->m_buffers.push_back(OutBuffer{self->m_segments.empty() ? 0 : self->m_segments.size() - 1,
                                            GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer),
                                            map.size / 2 / self->m_channels,
                                            GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DISCONT)});
        gst_buffer_unmap(buffer, &map);
        // A chain function owns the buffer it is given. The samples have been copied out by now,
        // so it can go.
        gst_buffer_unref(buffer);
        return GST_FLOW_OK;
    }
    static gboolean event(GstPad* pad, GstObject*, GstEvent* e)
    {
        auto* self = static_cast<TempoHarness*>(gst_pad_get_element_private(pad));
        // Segments are kept as the element sent them on, so a test can compare their rate and
        // times with those fed in.
        if (GST_EVENT_TYPE(e) == GST_EVENT_SEGMENT) {
            GstSegment s;
            gst_event_copy_segment(e, &s);
            self->m_segments.push_back(s);
        }
        if (GST_EVENT_TYPE(e) == GST_EVENT_EOS) self->m_ended = true;
        gst_event_unref(e);
        return TRUE;
    }

    int m_channels;
    int m_rateHz;
    GstElement* m_element = nullptr;
    GstPad* m_src = nullptr;
    GstPad* m_sink = nullptr;
    bool m_capsTaken = false;
    std::vector<std::int16_t> m_samples;
    std::vector<OutBuffer> m_buffers;
    std::vector<GstSegment> m_segments;
    bool m_ended = false;
};

}  // namespace tempo_test
