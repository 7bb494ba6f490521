// The main of every test binary: GoogleTest's, after the process is pointed at the sound server
// ctest handed it (tests/support/sound_server.h).
#include "tests/support/sound_server.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const std::string error = testsupport::useAllocatedSoundServer();
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
