#pragma once
// Qt forms of the resources. Internal to platform/ui.

#include "platform/ui/resources.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace platform::ui {

struct Bitmap::Data {
    QImage image;
    int bitsPerPixel = 0;
};

struct Icon::Data {
    QIcon icon;
    std::vector<Icon::Entry> entries;
    std::vector<QImage> images;  // one per entry
};

namespace detail {
QPixmap toPixmap(const Bitmap& bitmap);
QIcon toQIcon(const Icon& icon);
// The image of `icon` closest to `size`, drawn at that size.
QPixmap iconPixmap(const Icon& icon, QSize size);
}  // namespace detail

}  // namespace platform::ui
