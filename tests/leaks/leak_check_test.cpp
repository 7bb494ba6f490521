#include "tests/support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

using testsupport::Environment;
using testsupport::Millis;
using testsupport::runTool;

struct Probe {
    const char* mode;
    const char* ourFrame;  // the function of ours the report must name; nullptr: no leak reported
    // The fast unwinder stops at the first system library's frame: a leak allocated beneath one
    // is reported, but our frames show only when the test is run again with the slow unwinder.
    bool namedOnlyBySlowUnwinder;
    friend void PrintTo(const Probe& probe, std::ostream* out) { *out << probe.mode; }
};

class LeakCheckTest : public ::testing::TestWithParam<Probe> {};

// The probe runs with the options the tests run with, then with the slow unwinder added, as
// the options' comment tells a reader of a report to run it again (cmake/Plyra.cmake).
TEST_P(LeakCheckTest, ReportsEveryLeakOfOursAndNoneOfTheSystemLibraries)
{
    const char* options = std::getenv("ASAN_OPTIONS");
    ASSERT_NE(std::getenv("LSAN_OPTIONS"), nullptr)
        << "the leak checker's options come with the test (run it by ctest)";
    ASSERT_NE(options, nullptr);
    const Probe probe = GetParam();
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "the slow unwinder" : "the tests' own options");
        Environment env = Environment::current();
        env.set("QT_QPA_PLATFORM", "offscreen");
        if (slow) env.set("ASAN_OPTIONS", std::string(options) + ":fast_unwind_on_malloc=0");
        const auto r = runTool({PLYRA_LEAK_PROBE, probe.mode}, env, Millis{60000});
        ASSERT_FALSE(r.timedOut);
        if (!probe.ourFrame) {
            EXPECT_TRUE(r.status.isSuccess()) << r.status.describe() << "\n" << r.err;
            EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
            continue;
        }
        EXPECT_FALSE(r.status.isSuccess()) << "the leak was suppressed:\n" << r.err;
        EXPECT_NE(r.err.find("LeakSanitizer: detected memory leaks"), std::string::npos) << r.err;
        if (slow || !probe.namedOnlyBySlowUnwinder) {
            EXPECT_NE(r.err.find(probe.ourFrame), std::string::npos) << r.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Probes, LeakCheckTest,
                         ::testing::Values(Probe{"libraries", nullptr, false},
                                           Probe{"glib-callback", "leakInOurCallback", false},
                                           Probe{"gst-element", "makeAnElementAndForgetIt", true}),
                         [](const auto& info) {
                             std::string name = info.param.mode;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
