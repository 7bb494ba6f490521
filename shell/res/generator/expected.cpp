/*
 * Hand-written tables state the names, sizes and depths for the generated files. Each is a
 * function-local static, built on the first call and returned by reference. The picture sizes
 * serve twice: main passes them to makePictures, and expectedBitmaps derives its picture entries
 * from them.
 */
#include "expected.h"

namespace skin {

const std::vector<PictureSize>& pictureSizes()
{
    // Each entry is id, width and height: the first stands for pic253.bmp, 139 x 96.
    static const std::vector<PictureSize> sizes{
        {253, 139, 96},  {254, 130, 122}, {255, 142, 106}, {256, 154, 116}, {257, 137, 103}, {258, 137, 103},
        {259, 137, 103}, {260, 143, 107}, {261, 139, 113}, {262, 145, 115}, {263, 140, 105},
    };
    return sizes;
}

const std::vector<ExpectedBitmap>& expectedBitmaps()
{
    static const std::vector<ExpectedBitmap> all = [] {
        // Play's three faces are 8-bit and sized on their own; every other normal face is
        // 25 x 24 and every pressed face 25 x 25, at 24 bits.
        std::vector<ExpectedBitmap> v{
            {"PLAYU.bmp", 25, 25, 8},
            {"PLAYD.bmp", 25, 23, 8},
            {"PLAYX.bmp", 64, 64, 8},
        };
        // These are parts of file names that main compares exactly with the drawn ones, so a
        // spelling such as PREVIUS has to match there too.
        for (const char* caption :
             {"PAUSE", "OPEN", "REPEAT", "PL", "SI", "NEXT", "PREVIUS", "EJECT", "SD", "X", "C", "BACK", "FORWARD"}) {
            v.push_back({std::string(caption) + "U.bmp", 25, 24, 24});
            v.push_back({std::string(caption) + "D.bmp", 25, 25, 24});
        }
        for (const PictureSize& p : pictureSizes())
            v.push_back({"pic" + std::to_string(p.id) + ".bmp", p.width, p.height, 24});
        return v;
    }();
    return all;
}

const std::vector<ExpectedIconImage>& expectedIconImages()
{
    static const std::vector<ExpectedIconImage> images{
        {48, 24}, {48, 8}, {48, 4}, {32, 24}, {32, 8}, {32, 4}, {16, 24}, {16, 8}, {16, 4},
    };
    return images;
}

}  // namespace skin
