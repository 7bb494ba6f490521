// Starting programs: found on PATH, started without a shell, never waited for, no zombie left.

#include "platform/mm/program.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace mm = platform::mm;
namespace fs = std::filesystem;

namespace {

// Polls every 10 ms for a marker file, giving up after `ms`. A started program is no child of the
// test process, so the tests can't wait on it and instead judge whether it ran by the file it
// creates.
bool appearsWithin(const fs::path& file, int ms)
{
    return testsupport::eventually([&] { return fs::exists(file); }, std::chrono::milliseconds(ms),
                                   std::chrono::milliseconds(10));
}

// No child of ours is left, running or as a zombie.
bool noChildLeft()
{
    int status = 0;
    // With WNOHANG, waitpid gives 0 while a child still runs and a pid for a zombie, which it also
    // reaps; only -1 with ECHILD means there is no child at all.
    return waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class ProgramTest : public ::testing::Test {
protected:
    ProgramTest()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/plyra-program.XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp";
        const char* path = std::getenv("PATH");
        savedPath = path ? path : "";
    }
    ~ProgramTest() override
    {
        // PATH belongs to the whole process, so it is put back before the next test runs.
        setenv("PATH", savedPath.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // A program of our own in a folder of our own, put first on PATH.
    void addProgram(const std::string& name, const std::string& script)
    {
        const fs::path bin = dir / "bin";
        fs::create_directories(bin);
        // The temporary stream closes at the end of this statement; a script still open for
        // writing could not be executed.
        std::ofstream(bin / name) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(bin / name, fs::perms::owner_all);
        // Built from savedPath, not the current PATH, so a second call in one test doesn't add the
        // folder twice.
        setenv("PATH", (bin.string() + ":" + savedPath).c_str(), 1);
    }

    fs::path dir;
    std::string savedPath;
};

TEST_F(ProgramTest, AProgramFoundOnPathRunsWithItsArgumentsAndNoChildIsLeft)
{
    const fs::path made = dir / "made by touch";  // a blank in the argument: no shell splits it
    ASSERT_TRUE(mm::startProgram({"touch", made.string()}));
    EXPECT_TRUE(appearsWithin(made, 5000));
    EXPECT_TRUE(noChildLeft());
}

TEST_F(ProgramTest, StartingDoesNotWaitForTheProgramToEnd)
{
    addProgram("slow-volume-control", "sleep 3; touch \"$1\"");
    const fs::path done = dir / "done";
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(mm::startProgram({"slow-volume-control", done.string()}));
    // The script sleeps 3 s, so a start that waited for its end could not come in under 2 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // No marker yet means the script is still running, which gives the child check below its
    // point.
    EXPECT_FALSE(fs::exists(done));
    EXPECT_TRUE(noChildLeft()) << "the running program is not our child";
    EXPECT_TRUE(appearsWithin(done, 10000));
}

TEST_F(ProgramTest, TheFirstCandidateFoundIsStartedAndTheOthersAreNot)
{
    addProgram("second-choice", "touch \"$1\"");
    addProgram("third-choice", "touch \"$1\"");
    const fs::path second = dir / "second";
    const fs::path third = dir / "third";
    // The unknown name and the empty command are both passed over before a candidate is found.
    EXPECT_TRUE(mm::startFirstFound(
        {{"plyra-no-such-program"}, {}, {"second-choice", second.string()}, {"third-choice", third.string()}}));
    EXPECT_TRUE(appearsWithin(second, 5000));
    // Gives a wrongly started third program time to leave its marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(third));
}

TEST_F(ProgramTest, NothingFoundGivesFalseAndStartsNothing)
{
    addProgram("not-executable", "touch \"$1\"");
    // Takes away the execute bit addProgram set, so the file is on PATH but doesn't count as
    // found.
    fs::permissions(dir / "bin" / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path made = dir / "made";
    EXPECT_FALSE(mm::startFirstFound({{"plyra-no-such-program"}, {"not-executable", made.string()}}));
    EXPECT_FALSE(mm::startFirstFound({}));
    EXPECT_FALSE(mm::startProgram({}));
    EXPECT_FALSE(mm::startProgram({(dir / "missing").string()}));
    EXPECT_FALSE(mm::findProgram("not-executable").has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(noChildLeft());
}

TEST_F(ProgramTest, AProgramThatCannotBeExecutedIsReportedAsNotStarted)
{
    // Found (a regular executable file) but not a format the kernel runs.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "garbage") << "\x01\x02 not a program";
    fs::permissions(bin / "garbage", fs::perms::owner_all);
    EXPECT_TRUE(mm::findProgram((bin / "garbage").string()).has_value());
    // The lookup succeeds here, so false has to come from the failed execution itself.
    EXPECT_FALSE(mm::startProgram({(bin / "garbage").string()}));
    EXPECT_TRUE(noChildLeft());
}

}  // namespace
