// The main window as a screen reader meets it, through Qt's accessibility interface: every
// visible button, slider, check box and field has a name that says what it does, and the same
// text as its tooltip.

#include "tests/shell/shell_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <map>
#include <string>

namespace {

struct Seen {
    QAccessible::Role role;
    std::string description;  // the tooltip, unless a description was set
};

void collect(QAccessibleInterface* iface, std::multimap<std::string, Seen>& out)
{
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (child == nullptr || child->state().invisible) continue;
        switch (child->role()) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::Slider:
        case QAccessible::EditableText:
            out.emplace(child->text(QAccessible::Name).toStdString(),
                        Seen{child->role(), child->text(QAccessible::Description).toStdString()});
            break;
        default: break;
        }
        collect(child, out);
    }
}

TEST_F(MainWindowTest, EveryVisibleControlHasANameThatSaysWhatItDoes)
{
    dlg->showWindow(platform::ui::SW_SHOW);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle().endsWith("ZAL PROJECT")) window = top;
    ASSERT_NE(window, nullptr);
    std::multimap<std::string, Seen> seen;
    collect(QAccessible::queryAccessibleInterface(window), seen);

    const std::map<std::string, QAccessible::Role> expected{
        {"Play", QAccessible::Button},
        {"Pause", QAccessible::Button},
        {"Stop and rewind", QAccessible::Button},
        {"Back 5 seconds", QAccessible::Button},
        {"Forward 5 seconds", QAccessible::Button},
        {"Open a file", QAccessible::Button},
        {"Repeat", QAccessible::CheckBox},  // on or off
        {"Record / stop / play back", QAccessible::Button},
        {"Slower from here: 1.33 × as long, same pitch", QAccessible::Button},
        {"Faster from here: 0.8 × as long, same pitch", QAccessible::Button},
        {"Animation faster", QAccessible::Button},
        {"Animation slower", QAccessible::Button},
        {"Exit", QAccessible::Button},
        {"Channels", QAccessible::EditableText},
        {"Bits per sample", QAccessible::EditableText},
        {"Sample rate in kHz", QAccessible::EditableText},
        {"Volume", QAccessible::Slider},
        {"Position", QAccessible::Slider},
        {"Sound on", QAccessible::CheckBox},
        {"Play on open", QAccessible::CheckBox},
        {"Title", QAccessible::EditableText},
        {"Elapsed minutes", QAccessible::EditableText},
        {"Elapsed seconds", QAccessible::EditableText},
        {"Total minutes", QAccessible::EditableText},
        {"Total seconds", QAccessible::EditableText},
    };
    for (const auto& [name, role] : expected) {
        SCOPED_TRACE(name);
        ASSERT_EQ(seen.count(name), 1u);
        const Seen& s = seen.find(name)->second;
        EXPECT_EQ(s.role, role);
        EXPECT_EQ(s.description, name);  // the tooltip says the same
    }
    // Nothing visible goes without a name, or with one of its own.
    for (const auto& [name, s] : seen)
        EXPECT_EQ(expected.count(name), 1u) << "unexpected control \"" << name << "\" (role " << s.role << ")";
}

}  // namespace
