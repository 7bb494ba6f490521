// The current backend: an installed one, else the process's ALSA backend for "default".

#include "platform/audio/backend.h"

#include <atomic>

namespace platform::audio {
namespace {
std::atomic<Backend*> g_installed{nullptr};
}  // namespace

Backend& currentBackend()
{
    if (Backend* installed = g_installed.load(std::memory_order_acquire)) return *installed;
    static const std::unique_ptr<Backend> alsa = makeAlsaBackend("default");
    return *alsa;
}

ScopedBackend::ScopedBackend(Backend& backend) : m_previous(g_installed.exchange(&backend, std::memory_order_acq_rel))
{
}

ScopedBackend::~ScopedBackend()
{
    g_installed.store(m_previous, std::memory_order_release);
}

}  // namespace platform::audio
