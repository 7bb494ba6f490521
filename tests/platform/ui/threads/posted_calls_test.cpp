// Work run on the window thread outside a message handler (posted from another thread, asked for
// and waited on, an end signal's handler) fails as a handler fails: its box shows the error and
// the loop goes on. Uncaught, the throw reached Qt's loop and ended the program.

#include "platform/ui/application.h"
#include "platform/ui/end_signals.h"
#include "platform/ui/prompt.h"
#include "platform/ui/window_thread.h"
#include "tests/support/eventually_pumping.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace platform::ui;

namespace {

class RecordingPrompt : public Prompt {
public:
    int showMessage(const MessageRequest& request) override
    {
        texts.push_back(request.text);
        return IDOK;
    }
    std::optional<std::vector<std::string>> openFile(const OpenFileRequest&) override { return std::nullopt; }
    std::vector<std::string> texts;
};

class PostedCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        setPrompt(&prompt_);
    }
    void TearDown() override
    {
        onEndSignals({});
        setPrompt(nullptr);
    }
    // Runs the loop until `count` boxes were shown or two seconds passed.
    void waitForBoxes(std::size_t count)
    {
        testsupport::eventuallyPumping([&] { return prompt_.texts.size() >= count; }, std::chrono::seconds(2));
    }
    RecordingPrompt prompt_;
};

struct Thrower {
    const char* name;
    void (*fn)();
    const char* shown;
};

const Thrower kThrowers[] = {
    {"a file error", [] { throw std::runtime_error("'big.pcmx2.pcm' is too large."); },
     "'big.pcmx2.pcm' is too large."},
    {"no memory", [] { throw std::bad_alloc(); }, "Out of memory."},
    {"not an exception", [] { throw 42; }, "An unexpected error occurred."},
};

TEST_F(PostedCallsTest, AThrowFromPostedWorkShowsItsBoxAndTheLoopGoesOn)
{
    for (const Thrower& t : kThrowers) {
        SCOPED_TRACE(t.name);
        prompt_.texts.clear();
        std::atomic<bool> after{false};
        std::thread worker([&] {
            postToWindowThread(t.fn);
            postToWindowThread([&] { after = true; });
        });
        worker.join();
        waitForBoxes(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(prompt_.texts, std::vector<std::string>{t.shown});
        EXPECT_TRUE(after.load()) << "the work posted after the failing one did not run";
    }
}

TEST_F(PostedCallsTest, AThrowFromWorkWaitedOnShowsItsBoxAndTheCallerGoesOn)
{
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        runOnWindowThread([] { throw std::runtime_error("'x.pcm': Permission denied"); });
        returned = true;
    });
    testsupport::eventuallyPumping([&] { return returned.load(); }, std::chrono::seconds(2));
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(prompt_.texts, std::vector<std::string>{"'x.pcm': Permission denied"});
}

TEST_F(PostedCallsTest, AThrowFromAnEndSignalsHandlerShowsItsBox)
{
    onEndSignals([] { throw std::runtime_error("Unable to write to file 'rec.pcm': No space left on device"); });
    ::raise(SIGTERM);
    waitForBoxes(1);
    EXPECT_EQ(prompt_.texts, std::vector<std::string>{"Unable to write to file 'rec.pcm': No space left on device"});
}

}  // namespace
