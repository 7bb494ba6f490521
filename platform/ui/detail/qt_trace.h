#pragma once
// The window layer's end of the trace: every line of platform/trace goes to the "plyra.trace"
// logging category. Connected when the application object is made.

namespace platform::ui::detail {

void connectTrace();

}  // namespace platform::ui::detail
