#include "platform/trace/printf_text.h"

#include <cstdio>

namespace platform {

std::string printfText(const char* format, va_list args)
{
    // Most texts fit the small buffer: one pass; a longer one is printed again at its length.
    char small[256];
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof small) {
        text.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
    } else if (n >= 0) {
        text.assign(small, static_cast<std::size_t>(n));
    }
    va_end(again);
    return text;
}

}  // namespace platform
