/*
 * Defines the region's hidden data as a Qt region.
 */
#pragma once
#include "platform/ui/region.h"

#include <QRegion>

namespace platform::ui {
struct Region::Data {
    QRegion region;
};
}  // namespace platform::ui
