/*
 * Formats the message into a string and shows it in a box; a null format is only logged.
 */
#include "shell/errorprint.h"

#include "platform/trace/printf_text.h"
#include "platform/trace/trace.h"
#include "platform/ui/prompt.h"

#include <cstdarg>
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
    const std::string text = platform::printfText(format, args);
    // The text is complete by now, so the argument list ends before the box blocks.
    va_end(args);
    platform::ui::appMessageBox(text, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
}
