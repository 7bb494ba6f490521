// The bitmaps and the icon in shell/res are what the generator draws: the same set of files,
// each the same to the byte. A change to the drawing code without the regenerated files, or a
// file edited by hand, fails here.

#include "tests/support/command.h"
#include "tests/support/work_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

// The skin files of a folder by name: *.bmp and *.ico.
std::map<std::string, std::string> skinFiles(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".bmp" || ext == ".ico"))
            files[e.path().filename().string()] = testsupport::readFile(e.path().string());
    }
    return files;
}

TEST(SkinGenerator, DrawsEveryCommittedBitmapAndTheIconByteForByte)
{
    const testsupport::WorkDir out("plyra-skin");
    const testsupport::CommandResult run = testsupport::runCommand({PLYRA_SKIN_GENERATOR, out.path()});
    ASSERT_TRUE(run.ok()) << "the generator failed (" << run.status << "): " << run.output;

    const std::map<std::string, std::string> drawn = skinFiles(out.path());
    const std::map<std::string, std::string> committed = skinFiles(fs::path(PLYRA_SOURCE_DIR) / "shell" / "res");
    ASSERT_FALSE(committed.empty());
    for (const auto& [name, bytes] : committed)
        EXPECT_TRUE(drawn.contains(name)) << name << " is committed but not drawn";
    for (const auto& [name, bytes] : drawn) {
        const auto c = committed.find(name);
        if (c == committed.end()) {
            ADD_FAILURE() << name << " is drawn but not committed";
            continue;
        }
        if (c->second == bytes) continue;
        const auto at = std::mismatch(bytes.begin(), bytes.end(), c->second.begin(), c->second.end()).first;
        ADD_FAILURE() << name << " differs from the drawing at byte " << (at - bytes.begin()) << " (" << bytes.size()
                      << " bytes drawn, " << c->second.size() << " committed): run shell/res/generate.sh";
    }
}

}  // namespace
