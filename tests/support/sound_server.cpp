#include "tests/support/sound_server.h"

#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The id in ctest's "id:<id>,slots:<n>"; ids are lowercase letters, digits and underscores.
std::string allocatedId(const std::string& allocation)
{
    const std::string key = "id:";
    if (allocation.compare(0, key.size(), key) != 0) return {};
    const std::string id = allocation.substr(key.size(), allocation.find(',') - key.size());
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return {};
    return id;
}

}  // namespace

std::string useAllocatedSoundServer()
{
    const char* root = std::getenv("PLYRA_SOUND_SERVERS");
    const char* allocation = std::getenv("CTEST_RESOURCE_GROUP_0_PULSE");
    if (!root) return {};
    if (!allocation) {
        // A real test (its ctest property) run by a ctest that was not given the servers.
        if (!std::getenv("PLYRA_NEEDS_SOUND_SERVER")) return {};
        return std::string("ctest handed this test no sound server: run it through scripts/test, which hands each "
                           "real test one of the servers in ") +
               root;
    }
    const std::string id = allocatedId(allocation);
    if (id.empty()) return std::string("ctest handed over a sound server as \"") + allocation + "\", not as id:NAME";
    const std::string dir = std::string(root) + "/" + id;
    if (::access((dir + "/ci.pa").c_str(), F_OK) != 0) return "the test bed has no sound server at " + dir;
    ::setenv("PLYRA_PULSE_DIR", dir.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", dir.c_str(), 1);
    ::setenv("PULSE_STATE_PATH", (dir + "/state").c_str(), 1);
    ::setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
    ::setenv("PULSE_COOKIE", (dir + "/cookie").c_str(), 1);
    return {};
}

bool soundServerRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

void restartSoundServer()
{
    const char* dirVar = std::getenv("PLYRA_PULSE_DIR");
    if (!dirVar) throw std::runtime_error("no test bed: PLYRA_PULSE_DIR is not set");
    const std::string dir = dirVar;
    const std::string pidFile = dir + "/pid";
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) throw std::runtime_error("the sound server's PID is not known");
    if (!eventually([&] { return ::access(pidFile.c_str(), F_OK) != 0; }, Millis{10000}, Millis{20}))
        throw std::runtime_error("the sound server did not stop");
    const ToolResult r = runTool({"pulseaudio", "-n", "-F", dir + "/ci.pa", "--daemonize=yes", "--use-pid-file=yes",
                                  "--exit-idle-time=-1", "--log-target=file:" + dir + "/pulse.log"},
                                 Environment::current(), Millis{10000});
    if (!r.status.isSuccess()) throw std::runtime_error("the sound server did not start again: " + r.err);
}

}  // namespace testsupport
