#pragma once
// Dialog units to pixels, the way the desktop the dialogs were designed on does it: the base
// units are the average width of the 52 letters A-Z a-z and the font's height (ascent + descent
// from the font's OS/2 usWinAscent / usWinDescent when the font file has them). A horizontal dialog
// unit is a quarter of the base width, a vertical one an eighth of the base height.

#include "platform/ui/types.h"

#include <string>

namespace platform::ui {

struct BaseUnits {
    int x = 0;  // pixels
    int y = 0;
    friend bool operator==(BaseUnits, BaseUnits) = default;
};

// Base units of `family` at `points` at the application's logical dpi (96 when pinned).
// Needs the application object (fonts come from Qt's font database).
BaseUnits baseUnits(const std::string& family, int points);

// The height the desktop uses for a font: usWinAscent + usWinDescent scaled to `pixelSize`, each
// rounded, when `fontFile` is a TrueType file with an OS/2 table; 0 when not.
int winMetricsHeight(const std::string& fontFile, int pixelSize);

// x * units.x / 4 and y * units.y / 8, rounded to nearest.
Rect mapDialogRect(const Rect& dialogUnits, BaseUnits units);
Size mapDialogSize(Size dialogUnits, BaseUnits units);

// Registers the fonts the dialogs name that fontconfig does not know (Tahoma from fonts-wine).
// Called by the application at start-up; safe to call again.
void registerDialogFonts();

}  // namespace platform::ui
