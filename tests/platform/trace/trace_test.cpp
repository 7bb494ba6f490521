// The trace: printf-style lines reach the sink that is set, one whole line a call, at its level.

#include "platform/trace/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::TraceLevel;

// Keeps a copy of each line with its level, under a mutex because several threads may trace at
// once. The flag given at construction decides whether details are shown; warnings always are.
class RecordingSink : public platform::TraceSink {
public:
    explicit RecordingSink(bool details) : m_details(details) {}
    bool shows(TraceLevel level) const override { return level == TraceLevel::warning || m_details; }
    void write(TraceLevel level, std::string_view line) override
    {
        std::lock_guard lock(m_mutex);
        // Copies the text, since a string_view does not own the characters it points to and the
        // lines are read after the call has returned.
        m_lines.emplace_back(level, std::string(line));
    }
    std::vector<std::pair<TraceLevel, std::string>> lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    const bool m_details;
    mutable std::mutex m_mutex;
    std::vector<std::pair<TraceLevel, std::string>> m_lines;
};

// Sets a sink for one test and restores the default after it.
class TraceTest : public ::testing::Test {
protected:
    void use(RecordingSink& sink) { platform::setTraceSink(&sink); }
    // The sink is a local of the test body, so the global pointer must not outlast the test. The
    // framework runs this even when an assertion ended the body early.
    void TearDown() override { platform::setTraceSink(nullptr); }
};

TEST_F(TraceTest, LinesAreFormattedWithoutTheirNewlineAtTheirLevel)
{
    RecordingSink sink(true);
    use(sink);
    EXPECT_TRUE(platform::traceEnabled());
    // The width of 4 pads 42 with two spaces, which with the one in the format makes the three
    // expected below, and the trailing newline is dropped.
    platform::trace("WIM_DATA %4d\n", 42);
    platform::traceWarning("wave out: %s", "device gone");
    const std::string longer(300, 'x');  // longer than the formatter's first buffer
    platform::trace("%s|%d", longer.c_str(), 7);
    const std::vector<std::pair<TraceLevel, std::string>> want = {
        {TraceLevel::detail, "WIM_DATA   42"},
        {TraceLevel::warning, "wave out: device gone"},
        {TraceLevel::detail, longer + "|7"},
    };
    EXPECT_EQ(sink.lines(), want);
}

TEST_F(TraceTest, ASinkThatHidesDetailsGetsOnlyWarnings)
{
    RecordingSink sink(false);
    use(sink);
    // With details hidden, traceEnabled reports false although warnings still get through, so it
    // answers for details only.
    EXPECT_FALSE(platform::traceEnabled());
    platform::trace("popup menu %d", 129);
    platform::traceWarning("no menu %d", 5);
    EXPECT_EQ(sink.lines(), (std::vector<std::pair<TraceLevel, std::string>>{{TraceLevel::warning, "no menu 5"}}));
}

TEST_F(TraceTest, WithoutASinkWarningsGoToStandardErrorAndDetailsNowhere)
{
    // No sink is set here, so this runs on the default that TearDown restores.
    EXPECT_FALSE(platform::traceEnabled());
    ::testing::internal::CaptureStderr();
    platform::trace("a detail");
    platform::traceWarning("clock: period %d", 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "clock: period 0\n");
}

TEST_F(TraceTest, LinesFromManyThreadsArriveWhole)
{
    RecordingSink sink(true);
    use(sink);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i)
                platform::trace("thread %d line %d", t, i);
        });
    for (std::thread& t : threads)
        t.join();
    const auto lines = sink.lines();
    ASSERT_EQ(lines.size(), 400u);
    // Lines of different threads may interleave freely, so each thread has its own expected index,
    // starting at 0.
    std::vector<int> next(4, 0);
    for (const auto& [level, text] : lines) {
        int t = -1, i = -1;
        // Both numbers must parse, which a line cut short or mixed with another would be likely to
        // fail; this also comes before t is used as an index.
        ASSERT_EQ(std::sscanf(text.c_str(), "thread %d line %d", &t, &i), 2) << text;
        EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++) << "a thread's lines stay in order";
    }
}

}  // namespace
