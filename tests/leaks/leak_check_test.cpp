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
    friend void PrintTo(const Probe& probe, std::ostream* out) { *out << probe.mode; }
};

class LeakCheckTest : public ::testing::TestWithParam<Probe> {};

TEST_P(LeakCheckTest, ReportsEveryLeakOfOursAndNoneOfTheSystemLibraries)
{
    ASSERT_NE(std::getenv("LSAN_OPTIONS"), nullptr)
        << "the leak checker's options come with the test (run it by ctest)";
    Environment env = Environment::current();
    env.set("QT_QPA_PLATFORM", "offscreen");
    const Probe probe = GetParam();
    const auto r = runTool({PLYRA_LEAK_PROBE, probe.mode}, env, Millis{60000});
    ASSERT_FALSE(r.timedOut);
    if (!probe.ourFrame) {
        EXPECT_TRUE(r.status.isSuccess()) << r.status.describe() << "\n" << r.err;
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
        return;
    }
    EXPECT_FALSE(r.status.isSuccess()) << "the leak was suppressed:\n" << r.err;
    EXPECT_NE(r.err.find("LeakSanitizer: detected memory leaks"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(probe.ourFrame), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Probes, LeakCheckTest,
                         ::testing::Values(Probe{"fonts", nullptr}, Probe{"glib-callback", "leakInOurCallback"},
                                           Probe{"gst-element", "makeAnElementAndForgetIt"}),
                         [](const auto& info) {
                             std::string name = info.param.mode;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
