#pragma once
// The diagnostic trace of every layer: printf-style lines, one per call, from any thread. Where
// they go is a pluggable sink: the window layer connects its logging category at start-up; until
// a sink is set (and in programs without a window: tests, tools, benchmarks) warnings go to
// standard error and detail lines are dropped. A trailing newline of the format is dropped.
//
// Two levels: `trace` for details (what a device or a medium did, off unless asked for) and
// `traceWarning` for failures the user does not see otherwise (shown by default).

#include <string_view>

namespace platform {

enum class TraceLevel { detail, warning };

class TraceSink {
public:
    virtual ~TraceSink() = default;
    // Whether lines of `level` are written at all; callers may skip work that only feeds them.
    virtual bool shows(TraceLevel level) const = 0;
    // One line, without its newline. Called from any thread.
    virtual void write(TraceLevel level, std::string_view line) = 0;
};

// Sends every later line to `sink`, which must outlive its use; nullptr restores the default.
void setTraceSink(TraceSink* sink);

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void traceWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether detail lines are shown.
bool traceEnabled();

}  // namespace platform
