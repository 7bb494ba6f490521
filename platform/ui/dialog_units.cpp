/*
 * Turns dialog units into pixels by way of a font's base units. baseUnits registers the listed
 * fonts, measures the requested one through Qt, and replaces Qt's height with the one
 * winMetricsHeight reads from the font file when that file's family is really in use.
 * mapDialogRect and mapDialogSize then scale coordinates by the result, so one BaseUnits value
 * should serve a whole dialog.
 */
#include "platform/ui/dialog_units.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

namespace platform::ui {

namespace {

// Font files we ship with the system's packages but fontconfig does not list.
const std::map<std::string, std::string>& knownFontFiles()
{
    static const std::map<std::string, std::string> files = {
        {"Tahoma", "/usr/share/wine/fonts/tahoma.ttf"},
    };
    return files;
}

std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t at)
{
    // A read past the end gives 0, so a truncated file ends in a zero offset or zero units per em
    // instead of an access outside the buffer.
    return at + 4 <= b.size() ? (std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
                                 std::uint32_t(b[at + 2]) << 8 | b[at + 3])
                              : 0;
}

std::uint16_t be16(const std::vector<unsigned char>& b, std::size_t at)
{
    return at + 2 <= b.size() ? static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]) : 0;
}

int roundDiv(long long num, long long den)
{
    // Rounds halves away from zero and needs a positive den: 10/4 gives (20 + 4) / 8 = 3, and
    // -10/4 gives -3.
    return static_cast<int>((num * 2 + (num >= 0 ? den : -den)) / (2 * den));
}

}  // namespace

int winMetricsHeight(const std::string& fontFile, int pixelSize)
{
    std::ifstream in(fontFile, std::ios::binary);
    if (!in) return 0;
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint16_t tables = be16(b, 4);
    std::size_t os2 = 0, head = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        // Table records of 16 bytes follow the 12-byte header; the tag comes first and the table's
        // file offset 8 bytes in.
        const std::size_t rec = 12 + 16 * i;
        const std::uint32_t tag = be32(b, rec);
        const std::uint32_t offset = be32(b, rec + 8);
        if (tag == 0x4F532F32)  // "OS/2"
            os2 = offset;
        else if (tag == 0x68656164)  // "head"
            head = offset;
    }
    if (os2 == 0 || head == 0) return 0;
    const int unitsPerEm = be16(b, head + 18);
    const int winAscent = be16(b, os2 + 74);
    const int winDescent = be16(b, os2 + 76);
    if (unitsPerEm == 0) return 0;
    // Rounded separately, parts of 10.4 and 2.4 pixels give 12, where their sum would round to 13.
    return roundDiv(static_cast<long long>(winAscent) * pixelSize, unitsPerEm) +
           roundDiv(static_cast<long long>(winDescent) * pixelSize, unitsPerEm);
}

void registerDialogFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const auto& [family, file] : knownFontFiles())
            if (!QFontDatabase::families().contains(QString::fromStdString(family)))
                QFontDatabase::addApplicationFont(QString::fromStdString(file));
    });
}

BaseUnits baseUnits(const std::string& family, int points)
{
    // Must come before the font is measured, or Qt could pick a substitute.
    registerDialogFonts();
    QFont font(QString::fromStdString(family), points);
    const QFontMetrics metrics(font);
    const int widthOf52 =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    BaseUnits units;
    // Halves the width per letter pair, rounding up: 338 / 26 = 13, then 14 / 2 = 7.
    units.x = (widthOf52 / 26 + 1) / 2;
    units.y = metrics.height();
    auto file = knownFontFiles().find(family);
    // QFontInfo names the font Qt actually matched; a substitute keeps Qt's own height.
    if (file != knownFontFiles().end() && QFontInfo(font).family() == QString::fromStdString(family)) {
        // The pixel size the font is drawn at: points at the logical dpi.
        const double dpi =
            QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchY() : 96.0;
        // For example, 8 points at 96 dpi is 10.67, so 11 pixels.
        const int pixelSize = static_cast<int>(std::lround(points * dpi / 72.0));
        if (const int h = winMetricsHeight(file->second, pixelSize); h > 0) units.y = h;
    }
    return units;
}

Rect mapDialogRect(const Rect& du, BaseUnits u)
{
    auto mx = [&](int v) { return roundDiv(static_cast<long long>(v) * u.x, 4); };
    auto my = [&](int v) { return roundDiv(static_cast<long long>(v) * u.y, 8); };
    return Rect{mx(du.left), my(du.top), mx(du.right), my(du.bottom)};
}

Size mapDialogSize(Size du, BaseUnits u)
{
    // With the origin at 0, the right and bottom edges are the size itself.
    const Rect r = mapDialogRect(Rect{0, 0, du.cx, du.cy}, u);
    return Size{r.right, r.bottom};
}

}  // namespace platform::ui
