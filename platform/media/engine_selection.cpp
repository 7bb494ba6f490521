#include "platform/media/gstreamer_engine.h"
#include "platform/media/media_window.h"

namespace platform::media {
namespace {

// The installed engine; null means the GStreamer engine. Window thread only.
MediaEngine* g_engine = nullptr;

}  // namespace

MediaEngine& currentEngine()
{
    return g_engine ? *g_engine : gstreamerEngine();
}

MediaEngine* setEngine(MediaEngine* engine)
{
    MediaEngine* previous = g_engine;
    g_engine = engine;
    return previous;
}

ScopedMediaEngine::ScopedMediaEngine(MediaEngine& engine) : m_previous(setEngine(&engine)) {}

ScopedMediaEngine::~ScopedMediaEngine()
{
    setEngine(m_previous);
}

}  // namespace platform::media
