// The speed change's worker: its progress and its end reach the window thread, in order, and
// nothing of a cancelled run arrives afterwards. Run under ThreadSanitizer in CI.

#include "shell/SpeedJob.h"

#include "platform/ui/application.h"
#include "platform/ui/window_thread.h"
#include "tests/support/eventually_pumping.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The fixture gives each test its own temporary folder holding an input file and a job ready to
// start; the folder and whatever a run left in it go away in TearDown.
class SpeedJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::ui::ensureApplication());
        // mkdtemp writes the final name over the X's in place, so this must be a writable array,
        // and dir can be set only after the call.
        char name[] = "/tmp/plyra-speedjob.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
        // 8000 * 2 * 120 = 1,920,000 bytes, which at two bytes a sample agrees with the lengthSec
        // of 120 given to the job.
        std::vector<char> bytes(8000 * 2 * 120);  // two minutes at 8 kHz
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 13 + i / 97) & 0xFF);
        // The temporary stream is closed at the end of this statement, so the whole input is on
        // disk before a test starts the job.
        std::ofstream(dir / "in.pcm", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        job.input = (dir / "in.pcm").string();
        job.output = (dir / "out.pcm").string();
        job.factor = 1.33f;
        job.lengthSec = 120;
        job.options.form = StretchForm::Splice;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    StretchFileJob job;
};

TEST_F(SpeedJobTest, ProgressAndTheEndArriveOnTheWindowThread)
{
    CSpeedJob speed;
    std::vector<int> seen;
    bool offThread = false;
    int ends = 0;
    StretchFileResult result;
    ASSERT_TRUE(speed.Start(
        job,
        [&](int percent) {
            // Once set, the flag stays set, so a single call on another thread fails the test even
            // if later calls are on the right one.
            offThread = offThread || !platform::ui::isWindowThread();
            seen.push_back(percent);
        },
        [&](const StretchFileResult& r) {
            offThread = offThread || !platform::ui::isWindowThread();
            result = r;
            ++ends;
        }));
    // The refused Start has its own empty callbacks; the checks below still count the first run,
    // which must go on undisturbed.
    EXPECT_FALSE(speed.Start(
        job, [](int) {}, [](const StretchFileResult&) {}))
        << "one run at a time";
    // This thread is the window thread, so the wait has to pump events: a plain sleep would keep
    // the callbacks from being delivered.
    testsupport::eventuallyPumping([&] { return !speed.Running(); }, std::chrono::seconds(60));
    ASSERT_FALSE(speed.Running());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(result.Ok()) << result.error;
    EXPECT_FALSE(offThread);
    ASSERT_FALSE(seen.empty());
    // Equal neighbours pass: a percentage may be reported twice but may not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(fs::exists(job.output));
}

TEST_F(SpeedJobTest, NothingOfACancelledRunArrivesAndItsFileIsGone)
{
    // The delays cancel the run at different moments, from straight after Start to 20 ms into it.
    for (int delay : {0, 2, 20}) {
        CSpeedJob speed;
        int calls = 0;
        ASSERT_TRUE(speed.Start(
            job, [&](int) { ++calls; }, [&](const StretchFileResult&) { ++calls; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        speed.Cancel();
        // The count is taken after Cancel, so only calls that arrive later, while the events are
        // pumped below, fail the test.
        const int before = calls;
        EXPECT_FALSE(speed.Running());
        EXPECT_FALSE(fs::exists(job.output)) << delay;
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
        EXPECT_EQ(calls, before) << delay;
    }
    // And a job destroyed while it runs stops with it.
    {
        CSpeedJob speed;
        ASSERT_TRUE(speed.Start(
            job, [](int) {}, [](const StretchFileResult&) {}));
    }
    QApplication::processEvents();
    EXPECT_FALSE(fs::exists(job.output));
}

}  // namespace
