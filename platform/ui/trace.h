#pragma once
// The diagnostic trace for code outside platform/ui: printf-style lines that go to the
// "plyra.trace" logging category, which is off unless QT_LOGGING_RULES="plyra.trace=true".
// Any thread. A trailing newline of the format is dropped (every trace call is one line).

namespace platform::ui {

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Whether trace lines are shown at all; callers may skip work that only feeds the trace.
bool traceEnabled();

}  // namespace platform::ui
