#include "platform/media/detail/gst_start.h"

#include "platform/media/detail/gst_ref.h"

#include <gst/pbutils/pbutils.h>

#include <mutex>

namespace platform::media::detail {
namespace {

// plugins-good's MP3 decoder (mpg123) and gst-libav's share a rank, and the tie goes to gst-libav
// by name; mpg123's needs about half the CPU and does not load libavcodec. Raised a step, it is
// chosen first wherever it is installed; other formats keep their usual decoders.
void preferLighterMp3Decoder()
{
    auto mpg123 = GstRef<GstPluginFeature>::adopt(gst_registry_lookup_feature(gst_registry_get(), "mpg123audiodec"));
    if (mpg123 && gst_plugin_feature_get_rank(mpg123.get()) < GST_RANK_SECONDARY)
        gst_plugin_feature_set_rank(mpg123.get(), GST_RANK_SECONDARY);
}

}  // namespace

bool startGstreamer()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        GError* error = nullptr;
        started = gst_init_check(nullptr, nullptr, &error) != FALSE;
        if (error) g_error_free(error);
        if (!started) return;
        gst_pb_utils_init();  // the missing-plugin messages
        preferLighterMp3Decoder();
    });
    return started;
}

}  // namespace platform::media::detail
