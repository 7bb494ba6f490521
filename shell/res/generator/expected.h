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
// The desktop theme's 128-pixel icon: one 32-bit image.
inline constexpr const char* kThemeIconFile = "hicolor128.ico";
inline constexpr int kThemeIconSize = 128;

}  // namespace skin
