#pragma once
// What the window expects of its resource files: every name with its size and colour depth.
// Written out on its own, apart from the drawing code, so that the check after generation holds
// the drawing to it.

#include "pictures.h"

#include <string>
#include <vector>

namespace skin {

struct ExpectedBitmap {
    std::string file;
    int width;
    int height;
    int bits;
};

struct ExpectedIconImage {
    int size;
    int bits;
};

const std::vector<ExpectedBitmap>& expectedBitmaps();  // buttons and pictures
const std::vector<PictureSize>& pictureSizes();
const std::vector<ExpectedIconImage>& expectedIconImages();
inline constexpr const char* kIconFile = "icon128.ico";

}  // namespace skin
