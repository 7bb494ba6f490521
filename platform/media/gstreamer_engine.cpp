#include "platform/media/gstreamer_engine.h"

#include "platform/media/detail/empty_window.h"
#include "platform/media/detail/gst_audio_sink.h"
#include "platform/media/detail/gst_window.h"

#include <gst/pbutils/pbutils.h>

#include <mutex>

namespace platform::media {
namespace {

// How long opening a medium may wait for it to load (preroll); a local file loads in tens of ms.
constexpr int kPrerollTimeoutMs = 5000;

// plugins-good's MP3 decoder (mpg123) and gst-libav's share a rank, and the tie goes to gst-libav
// by name; mpg123's needs about half the CPU and does not load libavcodec. Raised a step, it is
// chosen first wherever it is installed; other formats keep their usual decoders.
void preferLighterMp3Decoder()
{
    auto mpg123 =
        detail::GstRef<GstPluginFeature>::adopt(gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec"));
    if (mpg123 && gst_plugin_feature_get_rank(mpg123.get()) < GST_RANK_SECONDARY)
        gst_plugin_feature_set_rank(mpg123.get(), GST_RANK_SECONDARY);
}

class GstreamerEngine final : public MediaEngine {
public:
    // GStreamer's library is linked in, so it can always be started; whether it starts is known
    // only when the first window asks.
    bool available() override { return true; }

    std::unique_ptr<MediaWindow> open(const OpenRequest& request) override
    {
        if (!started()) return std::make_unique<detail::EmptyMediaWindow>("GStreamer could not be started");
        return detail::GstMediaWindow::open(request.path, kPrerollTimeoutMs);
    }

    std::optional<std::string> missingOutput() override
    {
        if (!started()) return std::nullopt;  // no window plays anything: each says why
        return detail::missingAudioOutput();
    }

private:
    // gst_init once, by the first window; the result is kept for the run.
    bool started()
    {
        std::call_once(m_initOnce, [this] {
            GError* error = nullptr;
            m_started = gst_init_check(nullptr, nullptr, &error) != FALSE;
            if (error) g_error_free(error);
            if (!m_started) return;
            gst_pb_utils_init();  // the missing-plugin messages
            preferLighterMp3Decoder();
        });
        return m_started;
    }

    std::once_flag m_initOnce;
    bool m_started = false;
};

}  // namespace

MediaEngine& gstreamerEngine()
{
    static GstreamerEngine engine;
    return engine;
}

}  // namespace platform::media
