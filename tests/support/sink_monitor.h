#pragma once
// What the test bed's sound server plays, heard as it happens: parec records a source (the
// sink's monitor, ci_sink.monitor by default) as raw 48 kHz mono 16-bit samples into a file,
// with a short latency, and the test reads that file while it grows. The null sink's monitor
// delivers samples at the sink's own pace, silence included, so a sample's index is a clock:
// `position()` read just before a click marks the click on the timeline of what was heard.
//
// Every test that listens to what was played uses it; testBedRunning() tells whether there is a
// sound server to listen to. Ended by its PID when the object goes. Threads: one test thread.

#include "tests/support/child_process.h"
#include "tests/support/sound_measure.h"
#include "tests/support/sound_server.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class SinkMonitor {
public:
    static constexpr int kRate = 48000;
    static constexpr const char* kDefaultSource = "ci_sink.monitor";

    // Starts recording `source` into `rawPath` and waits until the first samples are there.
    // Throws std::runtime_error when parec does not start or delivers nothing within `timeout`.
    SinkMonitor(const std::string& rawPath, Millis timeout, const std::string& source = kDefaultSource);
    ~SinkMonitor();
    SinkMonitor(const SinkMonitor&) = delete;
    SinkMonitor& operator=(const SinkMonitor&) = delete;

    // How many samples have been heard so far.
    std::size_t position() const;
    // Waits until at least `samples` have been heard; throws when that takes longer than the
    // time-out (the recording stalled).
    void waitFor(std::size_t samples) const;
    // The samples [from, to), as -1..1; fewer when the recording does not reach `to` yet.
    Samples samples(std::size_t from, std::size_t to) const;
    // All samples from `from` on that have been heard so far.
    Samples samplesFrom(std::size_t from) const { return samples(from, position()); }

    static std::size_t samplesIn(Millis span) { return static_cast<std::size_t>(span.count()) * kRate / 1000; }
    static double millisOf(std::size_t samples) { return samples * 1000.0 / kRate; }

    // Whether the test bed's sound server is set for this process (scripts/test sets it): the
    // tests that listen skip without it.
    static bool testBedRunning();

private:
    std::string m_path;
    Millis m_timeout;
    ChildProcess m_parec;
};

}  // namespace testsupport

// In a test: skips it when there is no test bed to listen to; on CI, where there always is one,
// fails it instead, so that a test bed that went missing cannot pass as skipped tests.
#define REQUIRE_TEST_BED()                                                                                             \
    if (testsupport::SinkMonitor::testBedRunning()) {                                                                  \
    } else if (testsupport::soundServerRequired())                                                                     \
        FAIL() << "needs the test bed's sound server, and CI always starts it";                                        \
    else                                                                                                               \
        GTEST_SKIP() << "needs the test bed's sound server (scripts/test starts it)"
