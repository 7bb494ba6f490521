#pragma once
// The test bed's sound servers (scripts/lib/testbed.sh).
//
// Which one a test process uses: scripts/test starts one server for each real test that runs at
// a time, in the folders PLYRA_SOUND_SERVERS/<id>, and ctest hands each real test one of them
// as its resource "pulse" (CTEST_RESOURCE_GROUP_0_PULSE="id:<id>,slots:1"). Without that, the
// process keeps the server its environment names (PULSE_SERVER, PLYRA_PULSE_DIR), if any.
//
// A server going away and coming back: the test bed's own functions stop the server its clients
// talk to (PulseAudio, or PipeWire's pulse server) and start it again at the same address, with
// its sink and source (scripts/lib/testbed.sh). Other tests take the same server after this one:
// one that stops it starts it again (SoundServerOutage does so however the test ends).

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

// How a server ends: killed (SIGKILL: its clients see their connection break, as in a crash) or
// asked to (SIGTERM).
enum class ServerEnd { crash, asked };

// Each throws std::runtime_error when there is no test bed or the server does not stop or start.
void stopSoundServer(ServerEnd how);
void startSoundServer();
// Asked to end, then started again.
void restartSoundServer();

// The server is gone while this lives (from its construction), and starts again at end() or
// when this is destroyed.
class SoundServerOutage {
public:
    explicit SoundServerOutage(ServerEnd how = ServerEnd::crash);
    ~SoundServerOutage();
    SoundServerOutage(const SoundServerOutage&) = delete;
    SoundServerOutage& operator=(const SoundServerOutage&) = delete;
    void end();

private:
    bool m_over = false;
};

}  // namespace testsupport
