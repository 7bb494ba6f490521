/*
 * Decodes bitmap and icon files and keeps them, with dialogs, menus, accelerators and strings, in
 * one registry guarded by a single mutex. The add functions fill it and the lookups read it by id,
 * or by name for some bitmaps. Lookups of bitmaps, icons and strings return values, while dialogs,
 * menus and accelerator tables are handed out as pointers into the registry. The detail functions
 * turn the decoded images into Qt pixmaps and icons.
 */
#include "platform/ui/resources.h"

#include "platform/base/byte_order.h"
#include "platform/ui/detail/qt_resources.h"

#include <QByteArray>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

namespace platform::ui {

namespace {

// Gives 0 when the two bytes do not fit, so header fields can be read before the length has been
// checked.
std::uint16_t u16(std::span<const unsigned char> b, std::size_t at)
{
    return at + 2 <= b.size() ? base::getLe16(b.data() + at) : 0;
}

std::uint32_t u32(std::span<const unsigned char> b, std::size_t at)
{
    return at + 4 <= b.size() ? base::getLe32(b.data() + at) : 0;
}

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which a plain char above 0x7F may have, hence the
    // unsigned char step.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One image of an ICO file: BITMAPINFOHEADER with doubled height, the colour bitmap (with a
// palette at 8 bits and below), then the 1-bit AND mask. Out-of-range data gives a null image.
QImage decodeIcoImage(std::span<const unsigned char> b)
{
    if (b.size() < 40) return {};
    // An icon entry may hold a whole PNG file instead of a bitmap; it brings its own transparency,
    // so no mask is applied.
    if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG", 4) == 0)
        return QImage::fromData(b.data(), static_cast<int>(b.size()), "PNG");
    const std::uint32_t headerSize = u32(b, 0);
    const int width = static_cast<int>(u32(b, 4));
    // The stored height counts the colour rows and the mask rows: 64 means an image 32 pixels
    // high.
    const int height = static_cast<int>(u32(b, 8)) / 2;
    const int bits = u16(b, 14);
    if (headerSize < 40 || width <= 0 || height <= 0 || width > 256 || height > 256) return {};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return {};
    std::uint32_t colors = u32(b, 32);
    // A colour count of 0 means a full palette, for instance 16 colours at 4 bits.
    if (bits <= 8 && colors == 0) colors = 1u << bits;
    const std::size_t paletteAt = headerSize;
    const std::size_t pixelsAt = paletteAt + (bits <= 8 ? colors * 4 : 0);
    // Rows are padded to whole 32-bit units: 17 pixels at 24 bits need 51 bytes and take 52.
    const std::size_t colorStride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    const std::size_t maskStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t maskAt = pixelsAt + colorStride * height;
    // The mask begins where the colour bitmap ends, so this test covers the colour rows that the
    // loop reads without further checks.
    if (maskAt > b.size()) return {};
    // Data that ends before the whole mask is still accepted; the image then keeps the colours and
    // alpha of its bitmap.
    const bool haveMask = maskAt + maskStride * height <= b.size();
    QImage img(width, height, QImage::Format_ARGB32);
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;  // bottom-up
        const unsigned char* line = b.data() + pixelsAt + colorStride * row;
        for (int x = 0; x < width; ++x) {
            QRgb rgb = 0;
            if (bits == 24 || bits == 32) {
                const unsigned char* p = line + x * (bits / 8);
                rgb = qRgba(p[2], p[1], p[0], bits == 32 ? p[3] : 255);
            } else {
                const int perByte = 8 / bits;
                // The leftmost pixel sits in the highest bits of its byte: at 4 bits, x = 0 shifts
                // by 4 and x = 1 by 0.
                const int shift = (perByte - 1 - x % perByte) * bits;
                const unsigned index = (line[x / perByte] >> shift) & ((1u << bits) - 1);
                const std::size_t at = paletteAt + index * 4;
                // An index beyond the palette, or a palette entry beyond the data, becomes opaque
                // black.
                rgb = index < colors && at + 3 < b.size() ? qRgb(b[at + 2], b[at + 1], b[at]) : qRgb(0, 0, 0);
            }
            if (haveMask) {
                const unsigned char m = b[maskAt + maskStride * row + x / 8];
                // A set mask bit makes the pixel fully transparent, whatever colour or alpha the
                // bitmap gave it.
                if (m & (0x80 >> (x % 8))) rgb = qRgba(0, 0, 0, 0);
            }
            img.setPixel(x, y, rgb);
        }
    }
    return img;
}

struct Registry {
    std::mutex mutex;  // guards every map below
    std::map<int, DialogTemplate> dialogs;
    std::map<std::string, Bitmap> namedBitmaps;
    std::map<int, Bitmap> numberedBitmaps;
    std::map<int, Icon> icons;
    std::map<int, MenuTemplate> menus;
    std::map<int, AcceleratorTable> accelerators;
    std::map<int, std::string> strings;
};

// Created at the first call, so no caller depends on the order in which static objects are built.
Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

// Copies share the decoded image through m_data, so passing a Bitmap by value is cheap.
Bitmap::Bitmap() = default;
Bitmap::~Bitmap() = default;
Bitmap::Bitmap(const Bitmap&) = default;
Bitmap& Bitmap::operator=(const Bitmap&) = default;

Bitmap Bitmap::fromBmp(std::span<const unsigned char> bytes)
{
    Bitmap out;
    // 54 bytes are the 14-byte file header and a 40-byte info header, so the depth at offset 28 is
    // present.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return out;
    auto data = std::make_shared<Data>();
    data->image = QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP");
    // The depth is taken from the file because the decoded QImage may use another one.
    data->bitsPerPixel = u16(bytes, 28);
    if (data->image.isNull()) return out;
    out.m_data = std::move(data);
    return out;
}

bool Bitmap::isNull() const
{
    return m_data == nullptr;
}

Size Bitmap::size() const
{
    return m_data ? Size{m_data->image.width(), m_data->image.height()} : Size{};
}

int Bitmap::bitsPerPixel() const
{
    return m_data ? m_data->bitsPerPixel : 0;
}

Icon::Icon() = default;
Icon::~Icon() = default;
Icon::Icon(const Icon&) = default;
Icon& Icon::operator=(const Icon&) = default;

Icon Icon::fromIco(std::span<const unsigned char> bytes)
{
    Icon out;
    // The type field must be 1, an icon; cursor files have the same layout with type 2.
    if (bytes.size() < 6 || u16(bytes, 0) != 0 || u16(bytes, 2) != 1) return out;
    const int count = u16(bytes, 4);
    auto data = std::make_shared<Data>();
    for (int i = 0; i < count; ++i) {
        // Directory entries of 16 bytes follow the 6-byte header, so the entry with index 2 starts
        // at 38.
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        if (entry + 16 > bytes.size()) break;
        const std::uint32_t length = u32(bytes, entry + 8);
        const std::uint32_t offset = u32(bytes, entry + 12);
        // Subtracting from the size keeps the test right where offset + length would wrap in 32
        // bits. A bad entry is skipped and the others are still tried.
        if (offset > bytes.size() || length > bytes.size() - offset) continue;
        QImage img = decodeIcoImage(bytes.subspan(offset, length));
        if (img.isNull()) continue;
        const int bits = u16(bytes, offset + 14);
        // Entries and images grow together, one each per decoded image; iconPixmap() uses one
        // index for both.
        data->entries.push_back({Size{img.width(), img.height()}, bits});
        // QPixmap needs the GUI application object, so icons have to be decoded after it has been
        // created.
        data->icon.addPixmap(QPixmap::fromImage(img));
        data->images.push_back(std::move(img));
    }
    // A non-null Icon therefore holds at least one image, which iconPixmap() relies on when it
    // indexes the list.
    if (data->images.empty()) return out;
    out.m_data = std::move(data);
    return out;
}

bool Icon::isNull() const
{
    return m_data == nullptr;
}

std::vector<Icon::Entry> Icon::entries() const
{
    return m_data ? m_data->entries : std::vector<Entry>{};
}

namespace detail {

QPixmap toPixmap(const Bitmap& bitmap)
{
    return bitmap.isNull() ? QPixmap() : QPixmap::fromImage(bitmap.data()->image);
}

QIcon toQIcon(const Icon& icon)
{
    return icon.isNull() ? QIcon() : icon.data()->icon;
}

QPixmap iconPixmap(const Icon& icon, QSize size)
{
    if (icon.isNull()) return {};
    // The deepest image of the exact size, else the nearest larger one scaled down.
    const Icon::Data& d = *icon.data();
    int best = -1;
    for (std::size_t i = 0; i < d.images.size(); ++i) {
        const QImage& img = d.images[i];
        if (best < 0) {
            best = static_cast<int>(i);
            continue;
        }
        const QImage& cur = d.images[best];
        const bool exact = img.size() == size, curExact = cur.size() == size;
        // Among images of the exact size the deeper wins: a 32-bit one replaces a 4-bit one, and
        // equal depth keeps the earlier.
        if (exact && (!curExact || d.entries[i].bitsPerPixel > d.entries[best].bitsPerPixel))
            best = static_cast<int>(i);
        else if (!exact && !curExact && img.width() >= size.width() && img.width() < cur.width())
            best = static_cast<int>(i);
    }
    QImage img = d.images[best];
    // The aspect ratio is ignored, so the pixmap has exactly the size asked for.
    if (img.size() != size) img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(img);
}

}  // namespace detail

namespace resources {

void addDialog(DialogTemplate dialog)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // The id is copied out before the template is moved into the map. An id already present has
    // its template replaced.
    const int id = dialog.id;
    r.dialogs[id] = std::move(dialog);
}

void addBitmap(const std::string& name, std::span<const unsigned char> bmpFile)
{
    // Decoding runs before the lock is taken, so other threads' lookups do not wait for it. A file
    // that cannot be decoded is stored as a null bitmap, which callers cannot tell from a missing
    // one.
    Bitmap b = Bitmap::fromBmp(bmpFile);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Names are stored in upper case and bitmap() converts its argument likewise, so the lookup
    // ignores the case of ASCII letters.
    r.namedBitmaps[upper(name)] = std::move(b);
}

void addBitmap(int id, std::span<const unsigned char> bmpFile)
{
    Bitmap b = Bitmap::fromBmp(bmpFile);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.numberedBitmaps[id] = std::move(b);
}

void addIcon(int id, std::span<const unsigned char> icoFile)
{
    Icon i = Icon::fromIco(icoFile);
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.icons[id] = std::move(i);
}

void addMenu(MenuTemplate menu)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const int id = menu.id;
    r.menus[id] = std::move(menu);
}

void addAccelerators(AcceleratorTable table)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const int id = table.id;
    r.accelerators[id] = std::move(table);
}

void addString(int id, std::string text)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.strings[id] = std::move(text);
}

// The registry's maps never erase entries except in clear(), so the pointers handed out stay
// valid for the program's life.
const DialogTemplate* dialog(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.dialogs.find(id);
    // Map nodes stay in place when others are added, so the pointer remains usable after the lock
    // is released.
    return it == r.dialogs.end() ? nullptr : &it->second;
}

Bitmap bitmap(const std::string& name)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.namedBitmaps.find(upper(name));
    // The copy is made under the lock and shares ownership of the image, so it outlives a later
    // clear() or replacement.
    return it == r.namedBitmaps.end() ? Bitmap() : it->second;
}

Bitmap bitmap(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.numberedBitmaps.find(id);
    return it == r.numberedBitmaps.end() ? Bitmap() : it->second;
}

Icon icon(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.icons.find(id);
    return it == r.icons.end() ? Icon() : it->second;
}

const MenuTemplate* menu(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.menus.find(id);
    return it == r.menus.end() ? nullptr : &it->second;
}

const AcceleratorTable* accelerators(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.accelerators.find(id);
    return it == r.accelerators.end() ? nullptr : &it->second;
}

// An absent id gives nullopt, which keeps it apart from a string that is present but empty.
std::optional<std::string> string(int id)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.strings.find(id);
    if (it == r.strings.end()) return std::nullopt;
    return it->second;
}

// Pointers obtained earlier from dialog(), menu() and accelerators() dangle after this call, so no
// user of them may remain.
void clear()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.dialogs.clear();
    r.namedBitmaps.clear();
    r.numberedBitmaps.clear();
    r.icons.clear();
    r.menus.clear();
    r.accelerators.clear();
    r.strings.clear();
}

}  // namespace resources
}  // namespace platform::ui
