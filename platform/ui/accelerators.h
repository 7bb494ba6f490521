#pragma once
// Accelerator tables of the resources bound to a dialog's window.
//
// Threads: the window thread.

namespace platform::ui {

class Dialog;

// From now on, while `dialog`'s window is the active one, each key of table `tableId` sends
// its command to the dialog as a command message, whichever of its controls has the keyboard.
// False when the table does not exist or the dialog has no window yet. Letters, digits and
// Backspace, with Ctrl, Shift and Alt, are the keys a table may name, and printable ASCII
// characters by the character they type. A field that takes typing (an editable edit) keeps
// the characters and Backspace typed into it.
bool loadAccelerators(int tableId, Dialog& dialog);

}  // namespace platform::ui
