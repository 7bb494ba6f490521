#pragma once
// Menus of the resources shown where the user asks for them.
//
// Threads: the window thread.

#include "platform/ui/types.h"

namespace platform::ui {

class Dialog;

// Shows menu `menuId` as a pop-up menu at the screen point `at`, its top-level items as
// sub-menus, and waits until the user picks an item or dismisses it. The picked item's command
// goes to `owner` as a command message. Returns that command, or 0 when nothing was picked (or
// the menu does not exist).
int trackPopupMenu(int menuId, Point at, Dialog& owner);

}  // namespace platform::ui
