// plyra-stretch as the user runs it: --help, each bad input's one line and non-zero exit, and
// an output that is the same code's output.

#include "wave/StretchFile.h"

#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::Environment;
using testsupport::ToolResult;

class PlyraStretch : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/plyra-stretch.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        std::vector<char> bytes(64000);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 300) & 0xFF);
        std::ofstream(dir / "in.pcm", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    void TearDown() override { fs::remove_all(dir); }

    ToolResult run(std::vector<std::string> args)
    {
        args.insert(args.begin(), PLYRA_STRETCH);
        return testsupport::runTool(args, Environment::current(), std::chrono::seconds(20));
    }
    std::string in() const { return (dir / "in.pcm").string(); }
    std::string out() const { return (dir / "out.pcm").string(); }

    fs::path dir;
};

TEST_F(PlyraStretch, HelpDescribesItAndExitsZero)
{
    const ToolResult r = run({"--help"});
    EXPECT_EQ(r.status.code, 0);
    EXPECT_NE(r.out.find("Usage: plyra-stretch [--classic] [--channels N] IN OUT FACTOR START LENGTH"),
              std::string::npos);
    EXPECT_NE(r.out.find("--classic"), std::string::npos);
}

TEST_F(PlyraStretch, EachBadInputSaysWhyOnOneLine)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    };
    const std::string missing = (dir / "missing.pcm").string();
    const std::string noFolder = (dir / "no" / "out.pcm").string();
    const Case cases[] = {
        {"unreadable IN", {missing, out(), "1.33", "0", "2"}, "missing.pcm"},
        {"uncreatable OUT", {in(), noFolder, "1.33", "0", "2"}, "out.pcm"},
        {"factor too large", {in(), out(), "9", "0", "2"}, "FACTOR"},
        {"factor 0", {in(), out(), "0", "0", "2"}, "FACTOR"},
        {"factor not a number", {in(), out(), "fast", "0", "2"}, "FACTOR"},
        {"length 0", {in(), out(), "1.33", "0", "0"}, "LENGTH"},
        {"start past the length", {in(), out(), "0.8", "3", "2"}, "START"},
        {"negative start", {in(), out(), "0.8", "-1", "2"}, "START"},
        {"no channels", {"--channels", "0", in(), out(), "1.33", "0", "2"}, "--channels"},
        {"OUT is IN", {in(), in(), "1.33", "0", "2"}, "IN itself"},
        {"too few operands", {in(), out(), "1.33"}, "IN OUT FACTOR START LENGTH"},
        {"unknown option", {"--fast", in(), out(), "1.33", "0", "2"}, "--fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolResult r = run(c.args);
        EXPECT_NE(r.status.code, 0);
        EXPECT_EQ(r.err.rfind("plyra-stretch: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(out()));
    }
}

TEST_F(PlyraStretch, WritesWhatTheWindowsCodeWrites)
{
    for (bool classic : {false, true}) {
        std::vector<std::string> args = {in(), out(), "1.33", "0.5", "2"};
        if (classic) args.insert(args.begin(), "--classic");
        if (!classic) args.insert(args.begin(), {"--channels", "2"});
        const ToolResult r = run(args);
        ASSERT_EQ(r.status.code, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress when standard error is not a terminal";

        StretchFileJob job;
        job.input = in();
        job.output = (dir / "same.pcm").string();
        job.factor = 1.33f;
        job.stretchStart = 0.5f;
        job.lengthSec = 2;
        job.options.alignment = classic ? StretchAlignment::Classic : StretchAlignment::Matched;
        job.options.channels = classic ? 1 : 2;
        ASSERT_TRUE(StretchFile(job).Ok());
        std::ifstream a(out(), std::ios::binary), b(job.output, std::ios::binary);
        const std::string x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
        EXPECT_FALSE(x.empty());
        EXPECT_TRUE(x == y) << (classic ? "classic" : "matched");
        fs::remove(out());
    }
}

}  // namespace
