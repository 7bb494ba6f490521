/*
 * Chooses the sound server of this test process and stops or starts it on request. The choice is
 * made through environment variables: the id ctest handed over leads to a folder, whose client.env
 * is copied into the process environment. The stop and start calls later read PLYRA_PULSE_DIR from
 * there and run the test bed's shell functions on that folder, so the hand-over has to come first.
 */
#include "tests/support/sound_server.h"

#include "tests/support/child_process.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace {

// The id in ctest's "id:<id>,slots:<n>"; ids are lowercase letters, digits and underscores.
std::string allocatedId(const std::string& allocation)
{
    const std::string key = "id:";
    if (allocation.compare(0, key.size(), key) != 0) return {};
    // For "id:s1,slots:1" the comma is at 5, so 5 - 3 = 2 characters are taken: "s1". Without a
    // comma the count is huge and substr stops at the end.
    const std::string id = allocation.substr(key.size(), allocation.find(',') - key.size());
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return {};
    // The id becomes a folder name in a path, hence the narrow character set. An empty result
    // means a malformed hand-over to the caller.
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
    // Opened before any variable is set, so a hand-over to a missing server leaves the environment
    // as it was.
    std::ifstream clientEnvironment(dir + "/client.env");
    if (!clientEnvironment) return "the test bed has no sound server at " + dir;
    ::setenv("PLYRA_PULSE_DIR", dir.c_str(), 1);
    for (std::string line; std::getline(clientEnvironment, line);) {
        // Only the first "=" splits: "A=b=c" sets A to "b=c". Lines without one are skipped, and
        // values already set are replaced.
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) ::setenv(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str(), 1);
    }
    return {};
}

bool soundServerRequired()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

namespace {

// Runs one of the test bed's functions (scripts/lib/testbed.sh) on the server of this process.
void onTheServer(const std::string& function, std::vector<std::string> args = {})
{
    const char* dir = std::getenv("PLYRA_PULSE_DIR");
    if (!dir) throw std::runtime_error("no test bed: PLYRA_PULSE_DIR is not set");
    // After -c and the script, bash takes the next argument as $0, here the library to source; the
    // function, the folder and the extra arguments become "$@". Passed this way, paths with spaces
    // need no quoting.
    std::vector<std::string> argv = {
        "bash",   "-c", "source \"$0\" && \"$@\"", std::string(PLYRA_SOURCE_DIR) + "/scripts/lib/testbed.sh",
        function, dir};
    argv.insert(argv.end(), args.begin(), args.end());
    const ToolResult r = runTool(argv, Environment::current(), Millis{20000});
    if (!r.status.isSuccess() || r.timedOut)
        throw std::runtime_error("the test bed's " + function + " failed on " + dir + ": " + r.err);
}

}  // namespace

void stopSoundServer(ServerEnd how)
{
    onTheServer("plyra_testbed_stop_server_at", {how == ServerEnd::crash ? "KILL" : "TERM"});
}

void startSoundServer()
{
    onTheServer("plyra_testbed_start_server_at");
}

void restartSoundServer()
{
    stopSoundServer(ServerEnd::asked);
    startSoundServer();
}

SoundServerOutage::SoundServerOutage(ServerEnd how)
{
    // If this throws, the object was never made and its destructor will not start the server.
    stopSoundServer(how);
}

SoundServerOutage::~SoundServerOutage()
{
    // An exception that left a destructor would end the whole test process, so the failure is only
    // printed.
    try {
        end();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the test bed's sound server did not start again: %s\n", e.what());
    }
}

void SoundServerOutage::end()
{
    if (m_over) return;
    // Set before the start, so that the destructor does not try again after an end() that threw.
    m_over = true;
    startSoundServer();
}

}  // namespace testsupport
