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

// The key of an entry, or an empty sequence for a key we do not map.
QKeySequence keyOf(const Accelerator& a)
{
    const bool letterOrDigit = (a.key >= 'A' && a.key <= 'Z') || (a.key >= '0' && a.key <= '9');
    if ((a.flags & ACCEL_VIRTKEY) == 0 || !letterOrDigit) return {};
    // Qt's key codes of letters and digits are their upper-case character codes.
    int combination = a.key;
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
