// Where a medium's sound would go: nowhere, and then why, when no PulseAudio server answers and
// ALSA's default device cannot be opened, whatever keeps it from opening; the GStreamer engine
// asks the current audio backend about that device, as the raw PCM path does.

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"
#include "platform/media/media_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

using platform::audio::DeviceStatus;

TEST(SoundOutput, ADefaultDeviceThatCannotBeOpenedIsNoOutputWhateverTheReason)
{
    // No PulseAudio server answers here.
    ::setenv("PULSE_SERVER", ("unix:/nonexistent/plyra-" + std::to_string(::getpid())).c_str(), 1);
    platform::audio::VirtualBackend backend{platform::audio::VirtualBackend::Pacing::driven};
    const platform::audio::ScopedBackend use(backend);
    EXPECT_EQ(platform::media::missingOutput(), std::nullopt) << "the device opens";
    for (const DeviceStatus status : {DeviceStatus::no_device, DeviceStatus::busy, DeviceStatus::failed}) {
        SCOPED_TRACE(static_cast<int>(status));
        backend.setOpenFailure(status);
        EXPECT_EQ(platform::media::missingOutput(), "virtual device: cannot be opened (injected failure)");
    }
    // A format the device refuses is one the sink negotiates away: the sound is heard.
    backend.setOpenFailure(DeviceStatus::bad_format);
    EXPECT_EQ(platform::media::missingOutput(), std::nullopt);
}

}  // namespace
