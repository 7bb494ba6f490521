// The bus of a media window: one handler per message type, all on the window thread.

#include "platform/media/detail/gst_message_error.h"
#include "platform/media/detail/gst_window.h"
#include "platform/trace/trace.h"

#include <memory>
#include <utility>

namespace platform::media::detail {

void GstMediaWindow::watchBus()
{
    m_busWatch = GstRef<GSource>::adopt(gst_bus_create_watch(m_bus.get()));
    g_source_set_callback(m_busWatch.get(), G_SOURCE_FUNC(&GstMediaWindow::busWatch), this, nullptr);
    // The opening thread's own context: for Qt's main thread that is GLib's default context.
    GMainContext* context = g_main_context_ref_thread_default();
    g_source_attach(m_busWatch.get(), context);
    g_main_context_unref(context);
}

// Called by the main context that the watch is attached to, so on the window thread. The watch
// is destroyed before the window, so `self` is alive whenever this runs.
gboolean GstMediaWindow::busWatch(GstBus*, GstMessage* message, gpointer self)
{
    static_cast<GstMediaWindow*>(self)->handle(message);
    return G_SOURCE_CONTINUE;
}

void GstMediaWindow::handlePending()
{
    if (!m_bus) return;
    while (GstMessage* raw = gst_bus_pop(m_bus.get())) {
        auto message = GstRef<GstMessage>::adopt(raw);
        handle(message.get());
        if (!m_bus) break;  // a handler released the pipeline
    }
}

void GstMediaWindow::handle(GstMessage* message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS: onEndOfStream(); break;
    case GST_MESSAGE_ERROR: onError(message); break;
    case GST_MESSAGE_WARNING: onWarning(message); break;
    case GST_MESSAGE_STATE_CHANGED: onStateChanged(message); break;
    case GST_MESSAGE_DURATION_CHANGED: onDurationChanged(); break;
    case GST_MESSAGE_ELEMENT: onElement(message); break;
    case GST_MESSAGE_TAG: onTag(message); break;
    case GST_MESSAGE_SEGMENT_DONE: onSegmentDone(message); break;
    default: break;  // buffering, stream status: not ours
    }
}

// The end of the medium. Only an end reached while playing counts: one that was already on the
// bus when the user stopped, paused or seeked describes a position the user has left.
void GstMediaWindow::onEndOfStream()
{
    if (!m_pipeline || m_wanted != Wanted::playing) return;
    updateLength();
    if (m_lengthMs > 0) {
        m_positionMs = m_lengthMs;
    } else {
        std::int32_t now = 0;
        if (queryPositionMs(&now)) m_positionMs = now;
    }
    m_wanted = Wanted::stopped;
    m_atEnd = true;
    requestState(GST_STATE_PAUSED);
    trace("media: end of medium at %d ms", m_positionMs);
}

// An error ends the pipeline; the length and the last position stay for the queries, and the
// next play() loads the medium afresh.
void GstMediaWindow::onError(GstMessage* message)
{
    const GstMessageError parsed = errorOf(message);
    const GError* error = parsed.error.get();
    trace("media: error from %s: %s (%s)", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), parsed.message(),
          parsed.details());
    if (m_failed) return;  // the first error says why; the rest follow from it
    m_lastError = parsed.message("unknown error");
    // A format no plugin decodes: say which plugin is missing and what brings it.
    const bool pluginMissing = error && (g_error_matches(error, GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN) ||
                                         g_error_matches(error, GST_STREAM_ERROR, GST_STREAM_ERROR_CODEC_NOT_FOUND));
    if (pluginMissing) {
        std::vector<MissingPlugin> sound;
        for (const MissingPlugin& m : m_missing)
            if (!m.picture) sound.push_back(m);
        if (!sound.empty())
            m_lastError = missingPluginReason(sound);
        else if (!m_missing.empty())
            m_lastError = "it has no sound, only a picture (which this player never shows)";
    }
    m_failed = true;
    m_outputLost = error && error->domain == GST_RESOURCE_ERROR && fromOutput(GST_MESSAGE_SRC(message));
    m_wanted = Wanted::stopped;
    if (m_pipeline) gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

// Whether `source` is the pipeline's sound output or an element inside it (autoaudiosink's
// child).
bool GstMediaWindow::fromOutput(GstObject* source) const
{
    if (!m_pipeline || !source) return false;
    GstElement* raw = nullptr;
    g_object_get(m_pipeline.get(), "audio-sink", &raw, nullptr);
    const auto sink = GstRef<GstElement>::adopt(raw);
    return sink && gst_object_has_as_ancestor(source, GST_OBJECT(sink.get()));
}

void GstMediaWindow::onWarning(GstMessage* message)
{
    trace("media: warning from %s: %s", GST_OBJECT_NAME(GST_MESSAGE_SRC(message)), warningOf(message).message());
}

void GstMediaWindow::onStateChanged(GstMessage* message)
{
    if (!m_pipeline || GST_MESSAGE_SRC(message) != GST_OBJECT(m_pipeline.get())) return;
    GstState now = GST_STATE_NULL;
    gst_message_parse_state_changed(message, nullptr, &now, nullptr);
    if (now == GST_STATE_PLAYING && m_actual != GST_STATE_PLAYING) trace("media: playing");
    m_actual = now;
}

void GstMediaWindow::onDurationChanged()
{
    if (m_pipeline) updateLength();
}

// Missing-plugin messages come before the error they cause. The decoders of pictures are asked
// for too (they are skipped, as the picture is never decoded): they only tell that a medium
// without sound has nothing else.
void GstMediaWindow::onElement(GstMessage* message)
{
    MissingPlugin missing;
    if (!parseMissingPlugin(message, &missing)) return;
    trace("media: missing plugin: %s (%s)", missing.description.c_str(), missing.installerDetail.c_str());
    for (const MissingPlugin& m : m_missing)
        if (m.installerDetail == missing.installerDetail) return;
    m_missing.push_back(std::move(missing));
}

// Tags come from the demuxer (an MP3's ID3 frames) and from the decoders, each message with
// what its element knows; a text once read stays until another message gives a new one.
void GstMediaWindow::onTag(GstMessage* message)
{
    GstTagList* raw = nullptr;
    gst_message_parse_tag(message, &raw);
    if (raw == nullptr) return;
    const std::unique_ptr<GstTagList, decltype(&gst_tag_list_unref)> list(raw, &gst_tag_list_unref);
    const auto take = [&](const char* tag, std::string& into) {
        gchar* text = nullptr;
        if (!gst_tag_list_get_string(list.get(), tag, &text)) return;
        const std::unique_ptr<gchar, GFreeDeleter> owned(text);
        if (text != nullptr && *text != '\0') into = text;
    };
    take(GST_TAG_TITLE, m_tags.title);
    take(GST_TAG_ARTIST, m_tags.artist);
    take(GST_TAG_ALBUM, m_tags.album);
}

}  // namespace platform::media::detail
