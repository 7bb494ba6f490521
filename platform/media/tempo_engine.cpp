#include "platform/media/tempo_engine.h"

#include <mutex>
#include <utility>

namespace platform::media {
namespace {

// The factory is installed from the window thread and called from the streams' threads.
std::mutex g_factoryLock;
TempoEngineFactory g_factory;  // guarded by g_factoryLock

}  // namespace

void setTempoEngineFactory(TempoEngineFactory factory)
{
    const std::lock_guard lock(g_factoryLock);
    g_factory = std::move(factory);
}

bool hasTempoEngineFactory()
{
    const std::lock_guard lock(g_factoryLock);
    return static_cast<bool>(g_factory);
}

std::unique_ptr<TempoEngine> makeTempoEngine(int channels, int rateHz)
{
    TempoEngineFactory factory;
    {
        const std::lock_guard lock(g_factoryLock);
        factory = g_factory;
    }
    return factory ? factory(channels, rateHz) : nullptr;
}

}  // namespace platform::media
