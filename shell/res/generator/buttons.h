#pragma once
// The bitmaps of the main window's buttons: for each caption the normal face (NAMEU.bmp) and the
// pressed face (NAMED.bmp), and the disabled face of Play (PLAYX.bmp).

#include "output.h"

#include <string>
#include <vector>

namespace skin {

struct ButtonBitmapSpec {
    std::string name;  // resource name, upper case
    int width;
    int height;
    int bits;          // 24, or 8 with a palette
};

// Every button bitmap with the size and depth the window expects of it.
const std::vector<ButtonBitmapSpec>& buttonBitmapSpecs();

std::vector<OutputFile> makeButtonBitmaps();

} // namespace skin
