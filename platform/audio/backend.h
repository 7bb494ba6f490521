#pragma once
// Which backend the wave services open their devices from: ALSA's "default" device unless a
// test installs another one for a scope.

#include "platform/audio/device.h"

#include <memory>
#include <string>

namespace platform::audio {

// The backend in use now. Any thread.
Backend& currentBackend();

// Installs `backend` as the current one for the life of this object, then puts the previous one
// back. The backend must outlive every device opened from it while installed: close the wave
// handles before the scope ends. Scopes nest; make them on one thread (a test's own thread).
class ScopedBackend {
public:
    explicit ScopedBackend(Backend& backend);
    ~ScopedBackend();
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    Backend* m_previous;
};

// The ALSA backend for a PCM name ("default", or any other name of the ALSA configuration).
std::unique_ptr<Backend> makeAlsaBackend(const std::string& pcmName = "default");

}  // namespace platform::audio
