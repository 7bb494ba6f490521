#pragma once
// A window region: the part of a window that is drawn and takes the mouse.

#include "platform/ui/types.h"

#include <memory>

namespace platform::ui {

class Region {
public:
    Region();
    ~Region();
    Region(const Region&);
    Region& operator=(const Region&);

    // The ellipse inscribed in `bounds` (right and bottom exclusive).
    static Region ellipse(const Rect& bounds);

    bool isEmpty() const;
    bool contains(Point p) const;
    Rect bounds() const;

    struct Data;
    const Data* data() const { return m_data.get(); }

private:
    std::shared_ptr<const Data> m_data;
};

}  // namespace platform::ui
