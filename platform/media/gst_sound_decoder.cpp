// The decoding pipeline behind openSoundDecoder:
//   uridecodebin ! audioconvert ! capsfilter(S16, interleaved) ! appsink
// uridecodebin's first sound stream is linked; pictures are never decoded. The appsink holds at
// most kQueuedBuffers decoded buffers, so the decoder runs only as far ahead as the reader.

#include "platform/media/sound_decoder.h"
#include "platform/media/stream_url.h"

#include "platform/media/detail/gst_message_error.h"
#include "platform/media/detail/gst_ref.h"
#include "platform/media/detail/gst_start.h"
#include "platform/media/detail/gst_video_skip.h"
#include "platform/trace/trace.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::media {
namespace {

using detail::GFreeDeleter;
using detail::GstRef;

constexpr int kLoadTimeoutMs = 5000;
constexpr guint kQueuedBuffers = 8;
// How long a read waits for the next buffer before it looks at the bus and at cancel().
constexpr GstClockTime kPullStep = 100 * GST_MSECOND;

// decodebin's answers to autoplug-select: try the factory, or expose the pad undecoded.
constexpr gint kAutoplugTry = 0;
constexpr gint kAutoplugExpose = 1;

// On a streaming thread of the decoding bin: pictures are never decoded. Their streams are
// exposed as they are and left unlinked, so a medium of pictures alone is seen to have no sound
// (rather than to lack a plugin).
gint onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    return detail::decodesPicture(factory) ? kAutoplugExpose : kAutoplugTry;
}

// Links to the converter: set on the streaming thread that exposes a pad, read by the opener
// after the pipeline has loaded (the state change orders the two).
struct Links {
    GstElement* convert = nullptr;  // borrowed from the pipeline
    std::atomic<bool> audioLinked{false};
    std::atomic<int> streams{0};  // pads exposed, of any kind: the medium was understood
};

// On a streaming thread: the first sound stream goes to the converter; others stay unlinked.
void onPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* links = static_cast<Links*>(data);
    links->streams.fetch_add(1);
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    auto owned = GstRef<GstCaps>::adopt(caps);
    const GstStructure* s = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    if (!s || !g_str_has_prefix(gst_structure_get_name(s), "audio/x-raw")) return;
    if (links->audioLinked.load()) return;
    GstPad* sink = gst_element_get_static_pad(links->convert, "sink");
    const bool linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    if (linked) links->audioLinked.store(true);
}

std::string errorText(GstMessage* message)
{
    return detail::errorOf(message).message("the medium cannot be decoded");
}

class GstSoundDecoder final : public SoundDecoder {
public:
    ~GstSoundDecoder() override
    {
        if (m_pipeline) gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
        m_sample.reset();
    }

    DecodeOpen open(const std::string& path, std::int64_t startMs, std::string& error)
    {
        GError* rawError = nullptr;
        // A stream's URL is its URI already.
        std::unique_ptr<gchar, GFreeDeleter> uri(isStreamUrl(path) ? g_strdup(path.c_str())
                                                                   : gst_filename_to_uri(path.c_str(), &rawError));
        std::unique_ptr<GError, GFreeDeleter> uriError(rawError);
        if (!uri) {
            error = uriError ? uriError->message : "no URI for the path";
            return DecodeOpen::failed;
        }
        m_pipeline = GstRef<GstElement>::adopt(gst_pipeline_new(nullptr));
        GstElement* source = gst_element_factory_make("uridecodebin", nullptr);
        GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        if (!m_pipeline || !source || !convert || !filter || !sink) {
            for (GstElement* e : {source, convert, filter, sink})
                if (e) gst_object_unref(gst_object_ref_sink(e));
            error = "the GStreamer elements to decode sound are not installed";
            return DecodeOpen::failed;
        }
        gst_bin_add_many(GST_BIN(m_pipeline.get()), source, convert, filter, sink, nullptr);
        auto caps =
            GstRef<GstCaps>::adopt(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, GST_AUDIO_NE(S16),
                                                       "layout", G_TYPE_STRING, "interleaved", nullptr));
        g_object_set(filter, "caps", caps.get(), nullptr);
        gst_element_link_many(convert, filter, sink, nullptr);
        m_sink = sink;
        gst_app_sink_set_max_buffers(GST_APP_SINK(sink), kQueuedBuffers);
        gst_app_sink_set_drop(GST_APP_SINK(sink), FALSE);
        g_object_set(sink, "sync", FALSE, nullptr);  // as fast as it decodes, no clock
        g_object_set(source, "uri", uri.get(), nullptr);
        m_links.convert = convert;
        g_signal_connect(source, "pad-added", G_CALLBACK(onPadAdded), &m_links);
        g_signal_connect(source, "autoplug-select", G_CALLBACK(onAutoplugSelect), nullptr);
        m_bus = GstRef<GstBus>::adopt(gst_element_get_bus(m_pipeline.get()));

        // Streams found but none of sound: a film without sound, a picture. Nothing found: the file
        // is no medium, or cannot be read, and the bus says which.
        const bool loaded = settle(GST_STATE_PAUSED, error);
        if (!m_links.audioLinked.load() && m_links.streams.load() > 0) return noSound(error);
        if (!loaded) return DecodeOpen::failed;
        if (!m_links.audioLinked.load()) return noSound(error);
        if (!takeFormat(error)) return DecodeOpen::failed;
        gint64 ns = 0;
        if (gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &ns) && ns >= 0)
            m_format.durationMs = ns / GST_MSECOND;
        if (startMs > 0 && (isStreamUrl(path) || !seekable())) {
            // A stream may say it seeks and then fail to (a server that takes no ranges), and a
            // source that cannot seek cannot: decoded from its start, what comes before the point
            // is let go as it is read.
            m_skipSamples = std::uint64_t(startMs) * std::uint64_t(m_format.rateHz) / 1000u *
                            std::uint64_t(std::max(m_format.channels, 1));
        } else if (startMs > 0) {
            const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
            if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME, flags, startMs * GST_MSECOND)) {
                error = "the medium cannot be decoded from the point reached";
                return DecodeOpen::failed;
            }
            if (!settle(GST_STATE_PAUSED, error)) return DecodeOpen::failed;
        }
        if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
            error = busError();
            return DecodeOpen::failed;
        }
        trace("decoder: %s from %lld ms: %d Hz, %d channels, %lld ms long", path.c_str(),
              static_cast<long long>(startMs), m_format.rateHz, m_format.channels,
              static_cast<long long>(m_format.durationMs));
        return DecodeOpen::ok;
    }

    DecodedFormat format() const override { return m_format; }

    std::size_t read(std::int16_t* samples, std::size_t count) override
    {
        std::size_t done = 0;
        while (done < count) {
            if (m_cancelled.load()) return done;
            if (!m_sample || m_offset >= m_bytes) {
                if (m_ended || !next()) break;
                continue;
            }
            if (m_skipSamples > 0) {
                const auto skip = std::size_t(std::min<std::uint64_t>((m_bytes - m_offset) / 2, m_skipSamples));
                m_offset = skip == 0 ? m_bytes : m_offset + skip * 2;
                m_skipSamples -= skip;
                continue;
            }
            const std::size_t n = std::min((m_bytes - m_offset) / 2, count - done);
            std::memcpy(samples + done, m_sample.map.data + m_offset, n * 2);
            m_offset += n * 2;
            done += n;
            if (n == 0) m_offset = m_bytes;  // a stray odd byte
        }
        return done;
    }

    void cancel() override { m_cancelled.store(true); }

private:
    // Whether the pipeline can seek in time (a file can; a stream whose server takes no ranges cannot).
    bool seekable() const
    {
        GstQuery* query = gst_query_new_seeking(GST_FORMAT_TIME);
        gboolean can = FALSE;
        if (gst_element_query(m_pipeline.get(), query)) gst_query_parse_seeking(query, nullptr, &can, nullptr, nullptr);
        gst_query_unref(query);
        return can != FALSE;
    }

    DecodeOpen noSound(std::string& error)
    {
        error = "the medium has no sound";
        return DecodeOpen::no_sound;
    }

    // Waits for the pipeline to reach `state` (it loads, or settles after a seek).
    bool settle(GstState state, std::string& error)
    {
        GstStateChangeReturn r = gst_element_set_state(m_pipeline.get(), state);
        if (r != GST_STATE_CHANGE_FAILURE)
            r = gst_element_get_state(m_pipeline.get(), nullptr, nullptr, kLoadTimeoutMs * GST_MSECOND);
        if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL) return true;
        error = r == GST_STATE_CHANGE_ASYNC ? "the medium did not load in time" : busError();
        return false;
    }

    // The first error on the bus, waiting a moment for it: the element that failed posts it
    // from its own thread.
    std::string busError()
    {
        auto message =
            GstRef<GstMessage>::adopt(gst_bus_timed_pop_filtered(m_bus.get(), 500 * GST_MSECOND, GST_MESSAGE_ERROR));
        return message ? errorText(message.get()) : "the medium cannot be decoded";
    }

    bool takeFormat(std::string& error)
    {
        GstPad* pad = gst_element_get_static_pad(m_sink, "sink");
        auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad));
        gst_object_unref(pad);
        GstAudioInfo info;
        if (!caps || !gst_audio_info_from_caps(&info, caps.get()) || GST_AUDIO_INFO_RATE(&info) <= 0 ||
            GST_AUDIO_INFO_CHANNELS(&info) <= 0) {
            error = "the medium's sound has no format";
            return false;
        }
        m_format.rateHz = GST_AUDIO_INFO_RATE(&info);
        m_format.channels = GST_AUDIO_INFO_CHANNELS(&info);
        return true;
    }

    // The next decoded buffer; false at the end or once cancelled. Raises DecodeError.
    bool next()
    {
        m_sample.reset();
        while (!m_cancelled.load()) {
            GstSample* raw = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink), kPullStep);
            if (raw) {
                m_sample.take(raw);
                m_bytes = m_sample.map.size;
                m_offset = 0;
                return true;
            }
            if (auto message = GstRef<GstMessage>::adopt(gst_bus_pop_filtered(m_bus.get(), GST_MESSAGE_ERROR)))
                throw DecodeError(errorText(message.get()));
            if (gst_app_sink_is_eos(GST_APP_SINK(m_sink))) {
                m_ended = true;
                return false;
            }
        }
        return false;
    }

    // One decoded buffer, mapped for reading while it is held.
    class HeldSample {
    public:
        ~HeldSample() { reset(); }
        void take(GstSample* sample)
        {
            reset();
            m_sample = sample;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                m_buffer = buffer;
            } else {
                map = GstMapInfo{};
            }
        }
        void reset()
        {
            if (m_buffer) gst_buffer_unmap(m_buffer, &map);
            if (m_sample) gst_sample_unref(m_sample);
            m_buffer = nullptr;
            m_sample = nullptr;
            map = GstMapInfo{};
        }
        explicit operator bool() const { return m_sample != nullptr; }
        GstMapInfo map{};

    private:
        GstSample* m_sample = nullptr;
        GstBuffer* m_buffer = nullptr;  // mapped
    };

    GstRef<GstElement> m_pipeline;
    GstRef<GstBus> m_bus;
    GstElement* m_sink = nullptr;  // borrowed from the pipeline
    Links m_links;
    DecodedFormat m_format;
    HeldSample m_sample;
    std::size_t m_bytes = 0;
    std::size_t m_offset = 0;
    bool m_ended = false;
    std::uint64_t m_skipSamples = 0;  // decoded samples still to let go before the point
    std::atomic<bool> m_cancelled{false};
};

}  // namespace

DecoderOpening openSoundDecoder(const std::string& path, std::int64_t startMs)
{
    DecoderOpening opening;
    if (!detail::startGstreamer()) {
        opening.error = "GStreamer could not be started";
        return opening;
    }
    auto decoder = std::make_unique<GstSoundDecoder>();
    opening.status = decoder->open(path, std::max<std::int64_t>(startMs, 0), opening.error);
    if (opening.status == DecodeOpen::ok) {
        opening.decoder = std::move(decoder);
    } else {
        trace("decoder: cannot decode %s: %s", path.c_str(), opening.error.c_str());
    }
    return opening;
}

}  // namespace platform::media
