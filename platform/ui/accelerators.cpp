#include "platform/ui/accelerators.h"

#include "platform/trace/trace.h"
#include "platform/ui/detail/qt_look.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace platform::ui {

namespace {

// Qt's key for an entry's key, or 0 for a key we do not map.
int qtKeyOf(const Accelerator& a)
{
    if ((a.flags & ACCEL_VIRTKEY) == 0) {
        // A character: Qt's key codes of printable ASCII characters are their codes (letters
        // upper-case), and the character matches whichever key types it.
        if (a.key <= ' ' || a.key > '~') return 0;
        return a.key >= 'a' && a.key <= 'z' ? a.key - 'a' + 'A' : a.key;
    }
    if (a.key == VK_BACK) return Qt::Key_Backspace;
    // Qt's key codes of letters and digits are their upper-case character codes.
    const bool letterOrDigit = (a.key >= 'A' && a.key <= 'Z') || (a.key >= '0' && a.key <= '9');
    return letterOrDigit ? a.key : 0;
}

// The key of an entry, or an empty sequence for a key we do not map.
QKeySequence keyOf(const Accelerator& a)
{
    int combination = qtKeyOf(a);
    if (combination == 0) return {};
    if (a.flags & ACCEL_CONTROL) combination |= Qt::CTRL;
    if (a.flags & ACCEL_SHIFT) combination |= Qt::SHIFT;
    if (a.flags & ACCEL_ALT) combination |= Qt::ALT;
    return QKeySequence(combination);
}

}  // namespace

bool loadAccelerators(int tableId, Dialog& dialog)
{
    const AcceleratorTable* table = resources::accelerators(tableId);
    QWidget* window = detail::qtWidget(&dialog);
    if (table == nullptr || window == nullptr) return false;
    for (const Accelerator& a : table->entries) {
        const QKeySequence key = keyOf(a);
        if (key.isEmpty()) {
            traceWarning("accelerator table %d : key %d is not mapped", tableId, a.key);
            continue;
        }
        // Owned by the window: the keys go when the window goes.
        auto shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = a.command;
        QObject::connect(shortcut, &QShortcut::activated, window,
                         [&dialog, command] { dialog.sendMessage(Message::command(command)); });
    }
    return true;
}

}  // namespace platform::ui
