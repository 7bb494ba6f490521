#pragma once
// What painting needs of a dialog: its painter while it handles a Paint message, and its frame.
// Internal to platform/ui (PaintContext draws through it).

#include "platform/ui/dialog.h"

class QPainter;

namespace platform::ui::detail {

class DialogFrame;

struct DialogPaint {
    // The client's painter during a Paint message; null otherwise.
    static QPainter* painter(const Dialog& dialog);
    // The dialog's frame; null before it is created.
    static DialogFrame* frame(const Dialog& dialog);
};

}  // namespace platform::ui::detail
