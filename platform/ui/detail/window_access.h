#pragma once
// From our window objects to their Qt widgets. Internal to platform/ui.

class QWidget;

namespace platform::ui {
class Window;
}

namespace platform::ui::detail {

// The widget of a window of ours, or null (null window, or not created yet).
QWidget* qtWidget(const Window* window);

}  // namespace platform::ui::detail
