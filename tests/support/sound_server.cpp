/*
 * Stops the running sound server through its pid file, waits for that file to disappear, then
 * starts a new daemon from the same folder. The order matters, because the old and the new server
 * use the same pid file.
 */
#include "tests/support/sound_server.h"

#include "tests/support/child_process.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace testsupport {

void restartSoundServer()
{
    const char* dirVar = std::getenv("PLYRA_PULSE_DIR");
    if (!dirVar) throw std::runtime_error("no test bed: PLYRA_PULSE_DIR is not set");
    const std::string dir = dirVar;
    const std::string pidFile = dir + "/pid";
    pid_t pid = 0;
    // The PID stays 0 when the file cannot be opened. The check below must reject that before
    // kill, where 0 would signal the caller's whole process group.
    std::ifstream(pidFile) >> pid;
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) throw std::runtime_error("the sound server's PID is not known");
    const auto deadline = Clock::now() + Millis{10000};
    while (::access(pidFile.c_str(), F_OK) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(Millis{20});
    // The loop ends on either condition, so the file is looked at once more to tell a stop from a
    // time-out.
    if (::access(pidFile.c_str(), F_OK) == 0) throw std::runtime_error("the sound server did not stop");
    const ToolResult r = runTool({"pulseaudio", "-n", "-F", dir + "/ci.pa", "--daemonize=yes", "--use-pid-file=yes",
                                  "--exit-idle-time=-1", "--log-target=file:" + dir + "/pulse.log"},
                                 Environment::current(), Millis{10000});
    if (!r.status.isSuccess()) throw std::runtime_error("the sound server did not start again: " + r.err);
}

}  // namespace testsupport
