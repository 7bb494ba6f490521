/*
 * Wraps a QRegion in a copyable value whose copies share one immutable Data. A default-made Region
 * has no Data and acts as empty.
 */
#include "platform/ui/region.h"

#include "platform/ui/detail/qt_region.h"

namespace platform::ui {

Region::Region() = default;
Region::~Region() = default;
Region::Region(const Region&) = default;
Region& Region::operator=(const Region&) = default;

Region Region::ellipse(const Rect& b)
{
    Region r;
    auto d = std::make_shared<Data>();
    d->region = QRegion(QRect(b.left, b.top, b.width(), b.height()), QRegion::Ellipse);
    r.m_data = std::move(d);
    return r;
}

bool Region::isEmpty() const
{
    return !m_data || m_data->region.isEmpty();
}

bool Region::contains(Point p) const
{
    return m_data && m_data->region.contains(QPoint(p.x, p.y));
}

Rect Region::bounds() const
{
    if (!m_data) return {};
    const QRect b = m_data->region.boundingRect();
    // Built from width and height because QRect::right() is x + width - 1, while Rect's right edge
    // is exclusive.
    return Rect{b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
}

}  // namespace platform::ui
