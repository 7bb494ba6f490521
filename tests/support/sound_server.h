#pragma once
// The test bed's sound server (scripts/lib/testbed.sh) going away and coming back: stopped by
// the PID in its pid file and started again with the same configuration at the same address.
// The test bed stops whichever daemon its pid file names.

namespace testsupport {

// Throws std::runtime_error when there is no test bed or the server does not stop or start.
void restartSoundServer();

}  // namespace testsupport
