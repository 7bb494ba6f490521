#pragma once
// Painting the client area inside a paint handler.

#include "platform/ui/resources.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Dialog;

class PaintContext {
public:
    // Valid inside the dialog's paint handler; elsewhere every drawing call does nothing.
    explicit PaintContext(Dialog& dialog);
    ~PaintContext();
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    bool isValid() const;
    // Fills the client area with the dialog background, as the icon-background erase does.
    void eraseIconBackground();
    // Draws `icon` at its system size (SM_CXICON × SM_CYICON) with its top-left at (x, y).
    void drawIcon(int x, int y, const Icon& icon);

private:
    Dialog& m_dialog;
};

// Sizes the window code asks the system for (SM_CXICON, SM_CYICON: 32).
int systemMetric(int index);

}  // namespace platform::ui
