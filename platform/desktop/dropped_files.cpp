/*
 * Installs a drop filter on the window's Qt widget; if there is no widget, nothing is installed
 * and the handler is never called.
 */
#include "platform/desktop/dropped_files.h"

#include "platform/desktop/detail/drop_filter.h"
#include "platform/ui/detail/window_access.h"

namespace platform::desktop {

DroppedFiles::DroppedFiles(ui::Window& window, Handler handler)
{
    if (QWidget* widget = ui::detail::qtWidget(&window))
        m_filter = std::make_unique<detail::DropFilter>(widget, std::move(handler));
}

// Defined here because unique_ptr needs the complete DropFilter type to delete it.
DroppedFiles::~DroppedFiles() = default;

}  // namespace platform::desktop
