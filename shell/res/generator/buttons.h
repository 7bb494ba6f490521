#pragma once
// The bitmaps of the main window's buttons: for each caption the normal face (NAMEU.bmp) and the
// pressed face (NAMED.bmp), and the disabled face of Play (PLAYX.bmp).

#include "output.h"

#include <vector>

namespace skin {

std::vector<OutputFile> makeButtonBitmaps();

}  // namespace skin
