#pragma once
// Applying the application's look to Qt widgets. Internal to platform/ui.

#include "platform/ui/colors.h"

#include <QColor>

class QWidget;

namespace platform::ui::detail {

inline QColor toQColor(Rgb c)
{
    return QColor(c.r, c.g, c.b);
}

// Background and static-text colours of the application's dialogs on a top-level widget.
void applyDialogColors(QWidget* top);
// Text colour on the background colour: static texts, read-only edits, check boxes.
void applyStaticColors(QWidget* control);
// A track bar in the dialog's colours: a sunken groove and a bevelled thumb.
void applySliderLook(QWidget* slider);

}  // namespace platform::ui::detail
