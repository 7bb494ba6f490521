/*
 * Reads generated bitmaps and icons back as raw bytes and compares their header fields, palette
 * sizes and data lengths with the expected tables. verifyResources runs checkBitmap for each
 * expected bitmap, then checkIcon for the two icon files, and both use checkInfoHeader for the
 * header they share. All of them append to one problems list, so a single run can report several
 * faults. Pixel values are not looked at.
 */
#include "verify.h"

#include "bytes.h"
#include "dib.h"
#include "expected.h"

#include <exception>
#include <set>
#include <utility>

namespace skin {

namespace {

// The BITMAPINFOHEADER at `at`: fills `problems` and returns false when it is not `width` by
// `heightField` at `bits` bits, uncompressed.
bool checkInfoHeader(const std::vector<std::uint8_t>& b, std::size_t at, int width, int heightField, int bits,
                     const std::string& what, std::vector<std::string>& problems)
{
    // The list may already hold problems of earlier files, so success means that it has not grown
    // here, not that it is empty.
    const std::size_t before = problems.size();
    if (readU32(b, at) != dib::kInfoHeaderBytes) problems.push_back(what + ": header is not a BITMAPINFOHEADER");
    // Both fields are signed in the format, and a negative height marks rows stored top-down; that
    // fails here when the caller passes a positive height.
    if (static_cast<std::int32_t>(readU32(b, at + 4)) != width ||
        static_cast<std::int32_t>(readU32(b, at + 8)) != heightField)
        problems.push_back(what + ": wrong size");
    if (readU16(b, at + 12) != 1 || readU16(b, at + 14) != bits) problems.push_back(what + ": wrong colour depth");
    if (readU32(b, at + 16) != 0) problems.push_back(what + ": compressed");
    return problems.size() == before;
}

// 54 bytes are the 14-byte file header plus the 40-byte info header, so past the first test the
// fixed offsets used below lie inside the file.
void checkBitmap(const std::filesystem::path& folder, const ExpectedBitmap& e, std::vector<std::string>& problems)
{
    const std::vector<std::uint8_t> b = readFile(folder / e.file);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        problems.push_back(e.file + ": not a BMP file");
        return;
    }
    if (readU32(b, 2) != b.size()) problems.push_back(e.file + ": file size field is wrong");
    // The sizes below are worked out from the expected width, height and depth, so they mean
    // nothing once the header disagrees.
    if (!checkInfoHeader(b, 14, e.width, e.height, e.bits, e.file, problems)) return;
    // A palette entry takes 4 bytes and 256 entries are required even below 8 bits, so the pixels
    // of such a bitmap begin at 54 + 1024 = 1078.
    const std::uint32_t palette = e.bits <= 8 ? 4u * 256u : 0u;
    if (e.bits <= 8 && readU32(b, 46) != 256) problems.push_back(e.file + ": palette is not 256 entries");
    const std::uint32_t pixelsAt = 54 + palette;
    const std::uint32_t pixels = dib::stride(e.width, e.bits) * static_cast<std::uint32_t>(e.height);
    if (readU32(b, 10) != pixelsAt || b.size() != pixelsAt + pixels)
        problems.push_back(e.file + ": pixel data is not where or as long as the header says");
}

// The image count must match exactly. A directory cut short makes b.at throw, which
// verifyResources turns into a problem line.
void checkIcon(const std::filesystem::path& folder, const std::string& file,
               const std::vector<ExpectedIconImage>& expected, std::vector<std::string>& problems)
{
    const std::vector<std::uint8_t> b = readFile(folder / file);
    if (b.size() < 6 || readU16(b, 0) != 0 || readU16(b, 2) != 1 || readU16(b, 4) != expected.size()) {
        problems.push_back(file + ": not an icon file with " + std::to_string(expected.size()) + " images");
        return;
    }
    std::set<std::pair<int, int>> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        // The directory has one byte for the width, so 256 is stored as 0.
        const int size = b.at(entry) == 0 ? 256 : b.at(entry);
        const int bits = readU16(b, entry + 6);
        const std::uint32_t length = readU32(b, entry + 8), offset = readU32(b, entry + 12);
        const std::string what =
            file + " image " + std::to_string(size) + "x" + std::to_string(size) + "x" + std::to_string(bits);
        // Noted before the other checks, so that a damaged image is not also reported as absent.
        seen.insert({size, bits});
        // 256 & 0xff gives the stored 0 again. The colour count is 16 at 4 bits, and 0 from 8 bits
        // up, where 256 would not fit in the byte.
        if (b.at(entry + 1) != (size & 0xff) || b.at(entry + 2) != (bits < 8 ? 1 << bits : 0))
            problems.push_back(what + ": directory entry is inconsistent");
        // Testing the offset first keeps the subtraction from wrapping, and offset + length, which
        // could overflow 32 bits, is never formed.
        if (offset > b.size() || length > b.size() - offset) {
            problems.push_back(what + ": lies outside the file");
            continue;
        }
        // An icon's header gives twice the height, because the colour rows and the 1-bit mask rows
        // count as one picture.
        if (!checkInfoHeader(b, offset, size, 2 * size, bits, what, problems)) continue;
        // Here the palette follows the depth: 4u << 4 is 64 bytes for 16 colours, 4u << 8 is 1024
        // for 256.
        const std::uint32_t palette = bits <= 8 ? 4u << bits : 0u;
        const std::uint32_t want = dib::kInfoHeaderBytes + palette +
                                   (dib::stride(size, bits) + dib::stride(size, 1)) * static_cast<std::uint32_t>(size);
        if (length != want) problems.push_back(what + ": length is not header, palette, colour rows and mask");
    }
    // The count alone would accept one image stored twice in place of another; this names the one
    // left out.
    for (const ExpectedIconImage& e : expected)
        if (!seen.contains({e.size, e.bits}))
            problems.push_back(file + ": no " + std::to_string(e.size) + " pixel image at " + std::to_string(e.bits) +
                               " bits");
}

}  // namespace

// An exception ends the remaining checks, but its text joins the problems found before it, so the
// caller still gets a non-empty list.
std::vector<std::string> verifyResources(const std::filesystem::path& folder)
{
    std::vector<std::string> problems;
    try {
        for (const ExpectedBitmap& e : expectedBitmaps())
            checkBitmap(folder, e, problems);
        checkIcon(folder, kIconFile, expectedIconImages(), problems);
        checkIcon(folder, kThemeIconFile, {{kThemeIconSize, 32}}, problems);
    } catch (const std::exception& e) {
        problems.push_back(e.what());
    }
    return problems;
}

}  // namespace skin
