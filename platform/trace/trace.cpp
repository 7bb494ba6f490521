/*
 * Formats printf-style calls into lines and passes them to one process-wide sink behind an atomic
 * pointer that is never null. The sink's level check comes first, so a dropped line costs no
 * formatting.
 */
#include "platform/trace/trace.h"

#include "platform/trace/printf_text.h"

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
        // A string_view need not end in a null character, so the precision bounds the read.
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
};

StandardErrorSink g_standardError;
// Set once at start-up and read by every tracing thread.
std::atomic<TraceSink*> g_sink{&g_standardError};

void writeLine(TraceLevel level, const char* fmt, va_list args)
{
    // Loaded once, so the check and the write use the same sink even during a swap.
    TraceSink* sink = g_sink.load(std::memory_order_acquire);
    if (fmt == nullptr || !sink->shows(level)) return;
    std::string line = printfText(fmt, args);
    // Strips every trailing newline: "a\n\n" becomes "a".
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    sink->write(level, line);
}

}  // namespace

void setTraceSink(TraceSink* sink)
{
    // Release pairs with the acquire loads: a thread that sees the new pointer also sees the
    // sink's construction.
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
