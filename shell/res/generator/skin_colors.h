#pragma once
// The window's own colours, shared by every drawing so that the skin matches the dialog.

#include "color.h"

namespace skin::colors {

// Background of every dialog and the text colour of its labels and read-only fields.
inline constexpr Rgb kWindow{156, 24, 24};
inline constexpr Rgb kText{49, 207, 49};

// Glyphs: the text green lifted a little so that it stays bright on dark chrome.
inline constexpr Rgb kGlyph{72, 232, 72};
inline constexpr Rgb kGlyphLit{130, 255, 120};
inline constexpr Rgb kGlyphShadow{0, 20, 0};

// Dark chrome of the button faces.
inline constexpr Rgb kRim{20, 8, 8};
inline constexpr Rgb kChromeLight{150, 152, 162};
inline constexpr Rgb kChromeMid{62, 63, 70};
inline constexpr Rgb kChromeDark{26, 26, 30};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

}  // namespace skin::colors
