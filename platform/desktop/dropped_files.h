#pragma once
// Files dropped on a window: while this object lives, a drag of local files is accepted
// anywhere on `window` (its fields too) and the files' paths reach `handler` once the drop has
// ended; a drag of anything else is refused.
//
// Threads: the window thread. The window must exist (created) and outlive this object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {
class Window;
}

namespace platform::desktop {

namespace detail {
class DropFilter;
}

class DroppedFiles {
public:
    using Handler = std::function<void(const std::vector<std::string>&)>;

    DroppedFiles(ui::Window& window, Handler handler);
    ~DroppedFiles();
    DroppedFiles(const DroppedFiles&) = delete;
    DroppedFiles& operator=(const DroppedFiles&) = delete;

private:
    std::unique_ptr<detail::DropFilter> m_filter;
};

}  // namespace platform::desktop
