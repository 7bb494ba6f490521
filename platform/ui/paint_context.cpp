#include "platform/ui/paint_context.h"

// PaintContext's drawing lives in dialog.cpp, beside the dialog's paint state.

namespace platform::ui {

int systemMetric(int index)
{
    switch (index) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

}  // namespace platform::ui
