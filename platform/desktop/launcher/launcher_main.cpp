// The program the user starts, `plyra`: a second start hands its file to the window that runs
// already, with nothing loaded but the bus library (a window's toolkit and media libraries take
// most of a start's time to load); every other start becomes the window program, in the same
// process (same id, same arguments), which is installed beside this one or in
// PLYRA_WINDOW_PROGRAM_DIR below the installation's root.

#include "platform/desktop/launcher/quick_hand_over.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

constexpr char kWindowProgram[] = "plyra-window";

// The folder this program was started from, as the system names it (links resolved).
std::string ownFolder()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string own(path, static_cast<std::size_t>(n));
    return own.substr(0, own.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> code = platform::desktop::launcher::handOverQuickly(argc, argv)) return *code;
    const std::string folder = ownFolder();
    // Beside this program in the build, below the installation's root once installed.
    for (const std::string& candidate :
         {folder + kWindowProgram, folder + "../" PLYRA_WINDOW_PROGRAM_DIR "/" + std::string(kWindowProgram)}) {
        if (::access(candidate.c_str(), X_OK) != 0) continue;
        ::execv(candidate.c_str(), argv);
        std::fprintf(stderr, "plyra: cannot start %s: %s\n", candidate.c_str(), std::strerror(errno));
        return 127;
    }
    std::fprintf(stderr, "plyra: the window program %s is not installed beside %s\n", kWindowProgram, folder.c_str());
    return 127;
}
