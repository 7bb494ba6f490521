#include "platform/ui/trace.h"

#include "platform/ui/detail/qt_look.h"

#include <QString>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace platform::ui {

bool traceEnabled()
{
    return detail::trace().isDebugEnabled();
}

void trace(const char* format, ...)
{
    if (format == nullptr || !traceEnabled()) return;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof small) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    } else if (n >= 0) {
        text.assign(small, static_cast<std::size_t>(n));
    }
    va_end(again);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    qCDebug(detail::trace).noquote() << QString::fromStdString(text);
}

}  // namespace platform::ui
