#pragma once
// From our window objects to their Qt widgets: for the platform layer only (platform/ui, and
// platform/desktop, which hands dropped files and the bus's raise to our windows) and its tests.
// Code above platform/ never sees Qt.

class QWidget;

namespace platform::ui {
class Window;
}

namespace platform::ui::detail {

// The widget of a window of ours, or null (null window, or not created yet).
QWidget* qtWidget(const Window* window);

}  // namespace platform::ui::detail
