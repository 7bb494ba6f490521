/*
 * Formats the message in two passes, one to measure and one to write, then shows it in a box.
 */
#include "shell/errorprint.h"

#include "platform/trace/trace.h"
#include "platform/ui/prompt.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void ErrorPrint(const char* format, ...)
{
    if (format == nullptr) {
        // A programming error: say so in the diagnostics and show nothing.
        platform::traceWarning("ErrorPrint: null format");
        return;
    }
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it reads a copy and args stays fresh for the second
    // pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // Room for the terminating null: "abc" measures 3, gets 4 bytes and is trimmed back to 3.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(args);
    platform::ui::appMessageBox(text, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
}
