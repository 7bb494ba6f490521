#pragma once
// The eleven pictures of the main window's animation (pic253.bmp .. pic263.bmp).
//
// The window shows one at a time, in the order of kPictureSequence, each in its own control. The
// controls differ in size but share their bottom-right corner, so every picture draws the same
// figure at the same distance from its bottom-right corner, on the window's background: a record
// turning clockwise between two fans of sound waves that travel outwards.

#include "output.h"

#include <array>
#include <vector>

namespace skin {

struct PictureSize {
    int id;
    int width;
    int height;
};

inline constexpr std::array<int, 11> kPictureSequence{253, 263, 254, 255, 256, 257, 258, 259, 260, 261, 262};

// The largest area every picture has: the figure lies within it, anchored bottom-right.
inline constexpr int kFigureWidth = 130;
inline constexpr int kFigureHeight = 96;

std::vector<OutputFile> makePictures(const std::vector<PictureSize>& sizes);

}  // namespace skin
