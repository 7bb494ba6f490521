/*
 * Formats printf-style messages and passes them to one process-wide sink. trace() and
 * traceWarning() differ only in level, and both go through writeLine(), which asks the sink before
 * any text is formatted. Until another sink is set, warnings go to standard error.
 */
#include "platform/trace/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform {

namespace {

// Warnings to standard error, whole lines at a time; details dropped.
class StandardErrorSink : public TraceSink {
public:
    bool shows(TraceLevel level) const override { return level == TraceLevel::warning; }
    void write(TraceLevel, std::string_view line) override
    {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
};

StandardErrorSink g_standardError;
// Set once at start-up and read by every tracing thread.
std::atomic<TraceSink*> g_sink{&g_standardError};

std::string format(const char* format, va_list args)
{
    char small[256];
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof small) {
        // n leaves out the terminating null: for 256 characters the string grows to 257 and is
        // then cut to 256.
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    } else if (n >= 0) {
        text.assign(small, static_cast<std::size_t>(n));
    }
    va_end(again);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

void writeLine(TraceLevel level, const char* fmt, va_list args)
{
    // Loaded once, so the sink that was asked is also the one written to.
    TraceSink* sink = g_sink.load(std::memory_order_acquire);
    if (fmt == nullptr || !sink->shows(level)) return;
    sink->write(level, format(fmt, args));
}

}  // namespace

void setTraceSink(TraceSink* sink)
{
    // Null brings back the standard error sink, so readers need no null check. The sink is not
    // owned and must outlive its use by tracing threads.
    g_sink.store(sink != nullptr ? sink : &g_standardError, std::memory_order_release);
}

void trace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(TraceLevel::detail, format, args);
    va_end(args);
}

void traceWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    writeLine(TraceLevel::warning, format, args);
    va_end(args);
}

bool traceEnabled()
{
    return g_sink.load(std::memory_order_acquire)->shows(TraceLevel::detail);
}

}  // namespace platform
