#pragma once
// The colours of every dialog and message box of the application: a background, and a text
// colour for static texts, read-only edits and check boxes. Editable edits keep the system's.

#include <cstdint>

namespace platform::ui {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb, Rgb) = default;
};

struct DialogColors {
    Rgb background{240, 240, 240};
    Rgb text{0, 0, 0};
    bool set = false;  // false: the desktop's own colours
};

void setDialogColors(Rgb background, Rgb text);
DialogColors dialogColors();

}  // namespace platform::ui
