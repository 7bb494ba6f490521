#pragma once
// The test bed's sound servers (scripts/lib/testbed.sh).
//
// Which one a test process uses: scripts/test starts one server for each real test that runs at
// a time, in the folders PLYRA_SOUND_SERVERS/<id>, and ctest hands each real test one of them
// as its resource "pulse" (CTEST_RESOURCE_GROUP_0_PULSE="id:<id>,slots:1"). Without that, the
// process keeps the server its environment names (PULSE_SERVER, PLYRA_PULSE_DIR), if any.
//
// A server going away and coming back: stopped by the PID in its pid file and started again
// with the same configuration at the same address. The test bed stops whichever daemon its pid
// file names.

#include <string>

namespace testsupport {

// Points this process (and what it starts) at the server ctest handed it: PULSE_SERVER and the
// rest, PLYRA_PULSE_DIR. Call it first in main, before any thread or library reads them.
// Returns an error message when the hand-over names a server that is not there, or when a real
// test (PLYRA_NEEDS_SOUND_SERVER, its ctest property) was handed none by a ctest run that has
// the servers; empty when it is done or there is nothing to do.
std::string useAllocatedSoundServer();

// Whether a test that needs the test bed's sound server must fail without one rather than skip:
// on CI (CI=true), where the server is always started.
bool soundServerRequired();

// Throws std::runtime_error when there is no test bed or the server does not stop or start.
void restartSoundServer();

}  // namespace testsupport
