#include "platform/ui/menu.h"

#include "platform/trace/trace.h"
#include "platform/ui/detail/modal_runs.h"
#include "platform/ui/detail/qt_look.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace platform::ui {

namespace {

void addItems(QMenu& menu, const std::vector<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        // Resource texts mark the mnemonic with '&' as Qt does.
        const QString text = QString::fromStdString(item.text);
        if (!item.items.empty() || item.command == 0) {
            addItems(*menu.addMenu(text), item.items);
        } else {
            QAction* action = menu.addAction(text);
            action->setData(item.command);
        }
    }
}

}  // namespace

int trackPopupMenu(int menuId, Point at, Dialog& owner)
{
    const MenuTemplate* menu = resources::menu(menuId);
    if (menu == nullptr) {
        traceWarning("no menu %d", menuId);
        return 0;
    }
    if (detail::modalRunsEnded()) return 0;  // the program is ending: no menu waits for a pick
    QMenu popup(detail::qtWidget(&owner));
    addItems(popup, menu->items);
    trace("popup menu %d", menuId);
    const detail::ModalRun run([&popup] { popup.close(); });
    QPointer<QAction> picked = popup.exec(QPoint(at.x, at.y));
    if (picked == nullptr) return 0;
    const int command = picked->data().toInt();
    // Sent after the menu has closed, as a menu's command arrives: its handler may open a box.
    if (owner.isCreated()) owner.sendMessage(Message::command(command));
    return command;
}

}  // namespace platform::ui
