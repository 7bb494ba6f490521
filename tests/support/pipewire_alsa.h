#pragma once
// ALSA as on a PipeWire desktop whose PipeWire server is not running: "default" is PipeWire's
// ALSA plugin, which answers every open with "Host is down". The plugin comes from the
// pipewire-alsa package, which cannot be installed beside PulseAudio: the test bed downloads it
// (scripts/lib/testbed.sh, PLYRA_PIPEWIRE_ALSA_DEB names the file) and a test unpacks it.

#include <optional>
#include <string>

namespace testsupport {

// Unpacks the plugin into `dir` and writes there a copy of the system's alsa.conf whose
// "default" is the plugin; returns that file, for ALSA_CONFIG_PATH. Nothing when the test bed
// has no package (PLYRA_PIPEWIRE_ALSA_DEB unset). Throws std::runtime_error when it cannot be
// unpacked. No PulseAudio server may answer where it is used (PULSE_SERVER pointing nowhere), as
// on such a desktop: ALSA's pulse hook would make "default" PulseAudio's again.
std::optional<std::string> pipewireAlsaConfig(const std::string& dir);

}  // namespace testsupport
