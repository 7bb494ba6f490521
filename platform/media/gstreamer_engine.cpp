#include "platform/media/gstreamer_engine.h"

#include "platform/media/detail/empty_window.h"
#include "platform/media/detail/gst_audio_sink.h"
#include "platform/media/detail/gst_start.h"
#include "platform/media/detail/gst_window.h"

namespace platform::media {
namespace {

// How long opening a medium may wait for it to load (preroll); a local file loads in tens of ms.
constexpr int kPrerollTimeoutMs = 5000;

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
    // GStreamer starts with the first window (or the first decoder); the result is kept for the run.
    bool started() { return detail::startGstreamer(); }
};

}  // namespace

MediaEngine& gstreamerEngine()
{
    static GstreamerEngine engine;
    return engine;
}

}  // namespace platform::media
