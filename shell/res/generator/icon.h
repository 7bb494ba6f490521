#pragma once
// The application icon (icon128.ico): a red disc with a chrome edge and a green play triangle,
// at 48, 32 and 16 pixels, each at 24, 8 and 4 bits per pixel, transparent outside the disc; and
// the same drawn at 128 pixels with soft edges (32 bits, alpha) for the desktop's icon theme.

#include "output.h"

namespace skin {

inline constexpr int kIconSizes[] = {48, 32, 16};
inline constexpr int kIconDepths[] = {24, 8, 4};

OutputFile makeIcon();
OutputFile makeThemeIcon();

}  // namespace skin
