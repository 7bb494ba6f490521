// How soon the player ends once told to while a take records: from the end signal (SIGTERM), the
// Escape key or the Enter key to the program's exit, the take finished on disk. The real program
// under a private X server, recording from the test bed's sound server, as the end-to-end tests
// drive it.
//
// Usage: bench_ending [ROUNDS]. Prints one line per way of ending: "RESULT NAME median_ms=.. max_ms=..".
// bench/ending/run.sh starts the sound server and runs it.

#include "tests/e2e/program_session.h"

#include "shell/resource.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

using namespace e2e;

namespace {

// The take holds sound once its file is past its header and a few buffers.
bool takeHasSound(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::file_size(path, ec) > 46 + 8000 && !ec;
}

double endOnce(const std::string& how)
{
    WorkDir dir("plyra-bench-ending");
    SessionOptions options;
    options.program = PLYRA_PROGRAM;
    options.workingDir = dir.path();
    ProgramSession session(options);
    session.clickControl(IDC_REC);
    const std::string take = dir.file("rec.pcm");
    if (!eventually([&] { return takeHasSound(take); }, Millis{10000}, Millis{10}))
        throw std::runtime_error("the take did not start");
    // Enter ends the window where no control takes it: a field, not the Rec button just pressed.
    if (how == "enter") session.clickControl(IDC_BITS);
    const auto t0 = Clock::now();
    if (how == "sigterm")
        ::kill(session.programPid(), SIGTERM);
    else
        session.key(how == "escape" ? "Escape" : "Return");
    const ExitStatus status = session.waitForExit();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!status.isSuccess()) throw std::runtime_error(how + ": the program ended with " + status.describe());
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    try {
        for (const char* how : {"sigterm", "escape", "enter"}) {
            std::vector<double> ms;
            for (int i = 0; i < rounds; ++i)
                ms.push_back(endOnce(how));
            std::sort(ms.begin(), ms.end());
            std::printf("RESULT %s median_ms=%.0f max_ms=%.0f\n", how, ms[ms.size() / 2], ms.back());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_ending: %s\n", e.what());
        return 1;
    }
    return 0;
}
