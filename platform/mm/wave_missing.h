#pragma once
// Whether there is a sound device at all: for the messages that tell the user there is none,
// apart from a device that is there and refuses a format.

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

}  // namespace platform::mm
