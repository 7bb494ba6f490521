/*
 * Packs a set of images into the bytes of one icon file in two passes. Every image is first
 * encoded into a body of its own, because the directory that opens the file needs the finished
 * sizes. The directory is then written, followed by the bodies in the same order. Input that
 * breaks the limits throws instead of giving a partial file.
 */
#include "ico_writer.h"

#include "bytes.h"
#include "dib.h"

#include <stdexcept>

namespace skin {

namespace {

constexpr std::uint32_t kDirBytes = 6;
constexpr std::uint32_t kEntryBytes = 16;

std::vector<std::uint8_t> encodeImage(const IconImage& image)
{
    const int n = image.size;
    std::vector<std::uint8_t> colourRows;
    if (image.bits == 32)
        colourRows = dib::rows32(n, n, image.colour, image.alpha);
    else if (image.bits == 24)
        colourRows = dib::rows24(n, n, image.colour);
    else if (image.indexed.width == n && image.indexed.height == n)
        colourRows = dib::rowsIndexed(image.indexed, image.bits);
    else
        throw std::invalid_argument("icon image: indexed pixels do not match its size");
    const std::vector<std::uint8_t> mask = dib::rowsMask(n, n, image.opaque);

    ByteWriter out;
    // The height counts colour rows and mask together, so a 48-pixel image states 96; the byte
    // size covers both too, but not the palette.
    dib::appendInfoHeader(out, n, 2 * n, image.bits, static_cast<std::uint32_t>(colourRows.size() + mask.size()), 0);
    if (image.bits <= 8) dib::appendPalette(out, image.indexed.palette, 1 << image.bits);
    out.append(colourRows);
    out.append(mask);
    return out.bytes();
}

}  // namespace

std::vector<std::uint8_t> encodeIco(const std::vector<IconImage>& images)
{
    if (images.empty() || images.size() > 0xffff) throw std::invalid_argument("an icon file holds 1 to 65535 images");
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const IconImage& image : images) {
        // 256 is the largest size the one-byte directory fields can express.
        if (image.size <= 0 || image.size > 256) throw std::invalid_argument("icon image size out of range");
        bodies.push_back(encodeImage(image));
    }

    ByteWriter out;
    out.u16(0);  // reserved
    out.u16(1);  // icon, not cursor
    out.u16(static_cast<std::uint16_t>(images.size()));
    // The first body follows the directory: nine images give 6 + 16 * 9 = 150. Each later offset
    // adds the previous body's size.
    std::uint32_t offset = kDirBytes + kEntryBytes * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const IconImage& image = images[i];
        out.u8(static_cast<std::uint8_t>(image.size & 0xff));  // 0 stands for 256
        out.u8(static_cast<std::uint8_t>(image.size & 0xff));
        // 4 bits gives 16; 256 would not fit in the byte, so 8 bits writes 0.
        out.u8(static_cast<std::uint8_t>(image.bits < 8 ? 1 << image.bits : 0));  // palette entries
        out.u8(0);
        out.u16(1);  // planes
        out.u16(static_cast<std::uint16_t>(image.bits));
        out.u32(static_cast<std::uint32_t>(bodies[i].size()));
        out.u32(offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const auto& body : bodies)
        out.append(body);
    return out.bytes();
}

}  // namespace skin
