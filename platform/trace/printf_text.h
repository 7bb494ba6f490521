#pragma once
// The text printf would print, as a string of any length: for the trace's lines and the
// warning boxes' messages.

#include <cstdarg>
#include <string>

namespace platform {

// `args` is used up, as by vsnprintf; an encoding error gives an empty text.
std::string printfText(const char* format, va_list args);

}  // namespace platform
