// Menus and accelerators of the resources on a dialog: a right click outside the edits shows
// the menu there and the picked item's command reaches the map; an edit keeps its own menu;
// an accelerator key sends its command whichever control has the keyboard.

#include "platform/ui/accelerators.h"
#include "platform/ui/application.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"
#include "platform/ui/recording_prompt.h"
#include "platform/ui/resources.h"

#include "dialog_fixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// These ids only have to agree between the registered resources, the dialog's message map and the
// tests; no test picks kOpen.
constexpr int kTemplate = 9300, kMenu = 9301, kAccelerators = 9302;
constexpr int kEdit = 31, kButton = 32;
constexpr int kOpen = 40001, kAbout = 40002, kPlay = 40003, kFaster = 40004, kNormal = 40005;

// Runs before every test, ahead of the dialog being shown: the dialog's constructor is given just
// the template id, and the template behind it is registered here.
void registerResources()
{
    uitest::addTestDialog(kTemplate, 160, 80, "Menus",
                          {
                              {kEdit, ControlKind::Edit, "", 10, 10, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
                              {kButton, ControlKind::PushButton, "Go", 60, 10, 30, 12, WS_VISIBLE | WS_TABSTOP, 0},
                          });
    // The order matters to the keyboard test: "About" has to stay last, because Up from no
    // selection wraps round to it.
    resources::addMenu(MenuTemplate{kMenu,
                                    {{"&File", 0, {{"&Open", kOpen, {}}}},
                                     {"&Play", 0, {{"&Play", kPlay, {}}}},
                                     {"About", 0, {{"About Us", kAbout, {}}}}}});
    // Covers both kinds of entry: Ctrl+P and Backspace are matched as keys, while ']' has no
    // ACCEL_VIRTKEY and is matched as a character. Ctrl+P shares kPlay with the menu item, so
    // either route ends in play().
    resources::addAccelerators(AcceleratorTable{
        kAccelerators,
        {{ACCEL_CONTROL | ACCEL_VIRTKEY, 'P', kPlay}, {0, ']', kFaster}, {ACCEL_VIRTKEY, VK_BACK, kNormal}}});
}

// Each handler appends one entry to `calls`, so comparing the whole vector checks which handlers
// ran, in what order, and that nothing else arrived.
class MenuDlg : public Dialog {
public:
    MenuDlg() : Dialog(kTemplate) {}
    std::vector<std::string> calls;

    void context(Point at)
    {
        // Recorded before the menu goes up, so this entry precedes the picked item's command. The
        // point is in screen coordinates.
        calls.push_back("context " + std::to_string(at.x) + "," + std::to_string(at.y));
        trackPopupMenu(kMenu, at, *this);
    }
    void open() { calls.push_back("open"); }
    void about() { calls.push_back("about"); }
    void play() { calls.push_back("play"); }
    void faster() { calls.push_back("faster"); }
    void normal() { calls.push_back("normal"); }
    // Records the character's code, so a ']' arriving here would add "char 93" and break the exact
    // comparisons in the accelerator tests.
    void character(char32_t ch) { calls.push_back("char " + std::to_string(static_cast<int>(ch))); }

protected:
    bool onMessage(const Message& m, std::intptr_t& r) override
    {
        // Built once and shared by all instances: it holds member pointers, and dispatch is given
        // the object to call them on.
        static const MessageMap<MenuDlg> map{
            onContextMenu(&MenuDlg::context),     onCommand(kOpen, &MenuDlg::open),
            onCommand(kAbout, &MenuDlg::about),   onCommand(kPlay, &MenuDlg::play),
            onCommand(kFaster, &MenuDlg::faster), onCommand(kNormal, &MenuDlg::normal),
            onChar(&MenuDlg::character),
        };
        return map.dispatch(*this, m, r);
    }
};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        registerResources();
        ASSERT_NE(uitest::showActive(dlg), nullptr);
    }

    QWidget* control(int id) { return detail::qtWidget(dlg.getDlgItem(id)); }

    // Once a pop-up menu is up, presses `keys` into whichever pop-up has the keyboard then.
    void whenMenuShows(std::vector<Qt::Key> keys)
    {
        // Has to be called before the right click, since the menu is tracked inside that call and
        // the timer fires from the menu's own event loop. The keys are captured by value because
        // the parameter is gone by then.
        QTimer::singleShot(0, [keys] {
            for (Qt::Key k : keys) {
                // Looked up again for each key: Right opens a submenu, which then takes the next
                // key.
                QWidget* popup = QApplication::activePopupWidget();
                if (popup == nullptr) return;
                QTest::keyClick(popup, k);
            }
        });
    }

    void rightClick(QWidget* w, QPoint at)
    {
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
        // sendEvent is synchronous, so the handler has finished, menu included, when this returns.
        QApplication::sendEvent(w, &e);
    }

    // Declared before the dialog, so it is constructed first and destroyed after it.
    RecordingPrompt prompt;
    MenuDlg dlg;
};

TEST_F(MenuTest, RightClickOnAButtonShowsTheMenuAndThePickedItemSendsItsCommand)
{
    // Up from nothing selected wraps to the last item, Right opens it, Return picks its first.
    whenMenuShows({Qt::Key_Up, Qt::Key_Right, Qt::Key_Return});
    QWidget* button = control(kButton);
    rightClick(button, QPoint(3, 4));
    const QPoint global = button->mapToGlobal(QPoint(3, 4));
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{
                             "context " + std::to_string(global.x()) + "," + std::to_string(global.y()), "about"}));
}

TEST_F(MenuTest, DismissedMenuSendsNothing)
{
    whenMenuShows({Qt::Key_Escape});
    rightClick(control(kButton), QPoint(2, 2));
    ASSERT_EQ(dlg.calls.size(), 1u);
    // rfind from position 0 is a prefix test; the coordinates don't matter here.
    EXPECT_EQ(dlg.calls[0].rfind("context", 0), 0u);
}

TEST_F(MenuTest, AnEditKeepsItsOwnMenu)
{
    rightClick(control(kEdit), QPoint(3, 3));
    auto menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);  // the edit's own: it pops up without waiting
    // Closed by hand, or it would stay the active pop-up after this test.
    menu->close();
    EXPECT_TRUE(dlg.calls.empty());
}

TEST_F(MenuTest, AcceleratorSendsItsCommandFromAnyControl)
{
    QTest::keyClick(control(kButton), Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(dlg.calls.empty());  // not loaded yet: nothing
    ASSERT_TRUE(loadAccelerators(kAccelerators, dlg));
    for (int id : {kButton, kEdit}) {
        control(id)->setFocus();
        QTest::keyClick(control(id), Qt::Key_P, Qt::ControlModifier);
    }
    QTest::keyClick(control(kEdit), Qt::Key_P);  // a plain P is typing
    // One "play" for each of the two controls; the plain P added none.
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"play", "play"}));
    EXPECT_FALSE(loadAccelerators(9999, dlg));
}

TEST_F(MenuTest, ACharacterOrBackspaceKeySendsItsCommandButAnEditKeepsWhatIsTypedIntoIt)
{
    ASSERT_TRUE(loadAccelerators(kAccelerators, dlg));
    QWidget* frame = detail::qtWidget(&dlg);
    frame->setFocus();  // the dialog itself has the keyboard: the keys are no characters for it
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_BracketRight, Qt::NoModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    control(kButton)->setFocus();
    QTest::keyClick(control(kButton), Qt::Key_BracketRight);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"faster", "normal", "faster"}));

    dlg.calls.clear();
    control(kEdit)->setFocus();
    // The field goes from "4]" to "4" with the Backspace. Had ']' been taken as an accelerator,
    // the Backspace would have removed the 4 instead.
    QTest::keyClicks(control(kEdit), "4]");
    QTest::keyClick(control(kEdit), Qt::Key_Backspace);
    EXPECT_TRUE(dlg.calls.empty());
    EXPECT_EQ(dlg.getDlgItem(kEdit)->text(), "4");
}

}  // namespace
