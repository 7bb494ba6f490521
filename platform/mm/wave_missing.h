#pragma once
// Whether there is a sound device at all: for the messages that tell the user there is none,
// apart from a device that is there and refuses a format.

#include "platform/mm/wave.h"
#include "platform/mm/wave_types.h"

#include <optional>
#include <string>

namespace platform::mm {

// The sound system's own words for why no output (input) device can be opened now, when the
// reason is that there is none (no card, no sound server answering); nothing when a device
// answers, whether or not it takes `format`. Asks the current audio backend; opens nothing that
// stays open. Any thread.
std::optional<std::string> waveOutMissingDevice(const WAVEFORMATEX& format);
std::optional<std::string> waveInMissingDevice(const WAVEFORMATEX& format);

// The device's own words for why the device of an open output handle failed for good while it
// played (its sound server went away): from then on the handle takes no header (waveOutWrite
// answers MMSYSERR_NODRIVER). Nothing while the device works, and for a handle not open.
std::optional<std::string> waveOutDeviceLost(HWAVEOUT h);

}  // namespace platform::mm
