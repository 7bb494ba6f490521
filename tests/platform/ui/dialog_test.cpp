// The dialog's dispatch: the message map first match first, the default handling of Enter,
// Escape and the close message, data exchange both ways with its prompts, timers, regions.

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/detail/window_access.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_map.h"
#include "platform/ui/recording_prompt.h"
#include "platform/ui/resources.h"
#include "tests/support/eventually_pumping.h"

#include "dialog_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9100;
constexpr int kIntField = 11, kFloatField = 12, kTextField = 13, kButton = 14, kCheck = 15, kSlider = 16, kHidden = 17;

// Some expectations rest on single style bits here: ES_UPPERCASE turns "title" into "TITLE", and
// kHidden stays hidden because it lacks WS_VISIBLE.
void registerTemplate()
{
    uitest::addTestDialog(
        kTemplate, 200, 120, "Test",
        {
            {kIntField, ControlKind::Edit, "", 10, 10, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
            {kFloatField, ControlKind::Edit, "", 10, 30, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
            {kTextField, ControlKind::Edit, "", 10, 50, 40, 12, WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_UPPERCASE,
             0},
            {kButton, ControlKind::PushButton, "Go", 60, 10, 30, 12, WS_VISIBLE | WS_TABSTOP, 0},
            {kCheck, ControlKind::CheckBox, "Check1", 60, 30, 8, 8, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
            {kSlider, ControlKind::Slider, "", 10, 70, 100, 11, WS_VISIBLE | WS_TABSTOP, 0},
            {kHidden, ControlKind::Static, "hidden", 10, 90, 40, 8, 0, 0},
        });
}

// A dialog whose handlers each append a line to `calls`, so a test can compare which of them ran,
// in what order and with what values. The values given to the members below are what the fields
// show right after create().
class TestDlg : public Dialog {
public:
    TestDlg() : Dialog(kTemplate) {}

    int m_int = 7;
    float m_float = 8.0f;
    std::string m_text = "title";
    Button m_check;
    SliderCtrl m_slider;
    std::vector<std::string> calls;

    void first() { calls.push_back("first"); }
    void second() { calls.push_back("second"); }
    void close() { calls.push_back("close"); }
    // The cast keeps one byte, so only ASCII characters are logged as themselves.
    void character(char32_t ch) { calls.push_back(std::string("char ") + static_cast<char>(ch)); }
    // The position is read from the slider while the notification is handled, so the logged number
    // shows that the move had already taken effect. `r` is the result handed back for the message.
    void release(std::intptr_t& r)
    {
        calls.push_back("release " + std::to_string(m_slider.getPos()));
        r = 0;
    }
    void timer(int id) { calls.push_back("timer " + std::to_string(id)); }
    // Reads the state inside the handler: "check 1" means the box was ticked before the command
    // arrived.
    void clickCheck() { calls.push_back("check " + std::to_string(m_check.getCheck())); }

protected:
    // Runs in both directions: members to fields on create() and updateData(false), fields to
    // members on updateData(true). The order counts, because a field that fails to parse stops the
    // ones after it. The two control() lines tie m_check and m_slider to their controls, which the
    // handlers and tests then use.
    void DoDataExchange(DataExchange& dx) override
    {
        dx.control(kCheck, m_check);
        dx.control(kSlider, m_slider);
        dx.text(kIntField, m_int);
        dx.text(kFloatField, m_float);
        dx.text(kTextField, m_text);
    }

    bool onMessage(const Message& m, std::intptr_t& r) override
    {
        // Built once and shared by all TestDlg objects. That works because the entries hold member
        // pointers only, and dispatch() is given the object to call them on.
        static const MessageMap<TestDlg> map{
            onCommand(kButton, &TestDlg::first),
            onCommand(kButton, &TestDlg::second),  // never reached: the first match handles it
            onCommand(kCheck, &TestDlg::clickCheck),
            onClose(&TestDlg::close),
            onChar(&TestDlg::character),
            onNotify(kSlider, NM_RELEASEDCAPTURE, &TestDlg::release),
            onTimer(&TestDlg::timer),
        };
        // A false result means that no entry took the message, which leaves it to the dialog's
        // default handling.
        return map.dispatch(*this, m, r);
    }
};

// Gives each test a dialog that is already created, with its fields filled from the members. `dlg`
// is constructed before SetUp() has ensured the application, so its constructor cannot count on
// one; create() can. A failed assertion in SetUp() keeps the test body from running.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        registerTemplate();
        ASSERT_TRUE(dlg.create());
    }

    // The control is not checked for null, so `id` must be one from the template.
    void setField(int id, const std::string& text) { dlg.getDlgItem(id)->setText(text); }

    // Collects the prompt texts for the tests to compare. Declared before `dlg`, it is destroyed
    // after it.
    RecordingPrompt prompt;
    TestDlg dlg;
};

TEST_F(DialogTest, FieldsShowMembersAsDecimalAndSixDigits)
{
    EXPECT_EQ(dlg.getDlgItem(kIntField)->text(), "7");
    EXPECT_EQ(dlg.getDlgItem(kFloatField)->text(), "8");
    // An upper-case edit shows its text in capitals and gives it back so.
    EXPECT_EQ(dlg.getDlgItem(kTextField)->text(), "TITLE");
    // 22.05f is really about 22.0499992; rounding to six significant digits brings back "22.05".
    dlg.m_float = 22.05f;
    dlg.m_int = -42;
    dlg.updateData(false);
    EXPECT_EQ(dlg.getDlgItem(kFloatField)->text(), "22.05");
    EXPECT_EQ(dlg.getDlgItem(kIntField)->text(), "-42");
    dlg.m_float = 1.0f / 3.0f;
    dlg.updateData(false);
    EXPECT_EQ(dlg.getDlgItem(kFloatField)->text(), "0.333333");
}

TEST_F(DialogTest, ReadingBackParsesOrPromptsAndKeepsTheWindowOpen)
{
    // Blanks around a number are accepted, but trailing letters and empty text are not.
    // 99999999999 is above the int maximum of 2147483647, and 1e999 is beyond the range of a
    // float, so both prompt like text that is no number.
    struct Case {
        const char* intText;
        const char* floatText;
        bool ok;
        const char* prompt;
    } cases[] = {
        {" 16 ", "44.1", true, nullptr},
        {"-3", "8", true, nullptr},
        {"abc", "8", false, "Please enter an integer."},
        {"", "8", false, "Please enter an integer."},
        {"12x", "8", false, "Please enter an integer."},
        {"99999999999", "8", false, "Please enter an integer."},
        {"1", "x8", false, "Please enter a number."},
        {"1", "", false, "Please enter a number."},
        {"1", "1e999", false, "Please enter a number."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.intText) + " / " + c.floatText);
        prompt.clear();
        setField(kIntField, c.intText);
        setField(kFloatField, c.floatText);
        // The map has no entry for IDC_OK, so the default handling reads the fields and ends the
        // dialog only if all of them parse.
        dlg.sendMessage(Message::command(IDC_OK));  // Enter
        if (c.ok) {
            EXPECT_TRUE(dlg.hasEnded());
            EXPECT_EQ(dlg.result(), IDOK);
            EXPECT_TRUE(prompt.texts().empty());
        } else {
            EXPECT_FALSE(dlg.hasEnded());
            // Comparing the whole list also demands that one bad field gives exactly one prompt.
            ASSERT_EQ(prompt.texts(), std::vector<std::string>{c.prompt});
        }
        // The next case needs a dialog that has not ended, so the window is made anew from the
        // same object. create() refills the fields from the members, and setField() then
        // overwrites both numbers.
        dlg.destroyWindow();
        ASSERT_TRUE(dlg.create());
    }
}

TEST_F(DialogTest, FailedFieldTakesTheFocusWithItsTextSelected)
{
    setField(kIntField, "abc");
    EXPECT_FALSE(dlg.updateData(true));
    // The selection can only be seen on the Qt widget; the cast gives null if the control is not a
    // line edit.
    auto edit = qobject_cast<QLineEdit*>(detail::qtWidget(dlg.getDlgItem(kIntField)));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "abc");
    EXPECT_EQ(edit->selectedText(), "abc");  // typing replaces it
}

TEST_F(DialogTest, FailedFieldLeavesLaterFieldsUnread)
{
    setField(kIntField, "5");
    setField(kFloatField, "bad");
    // Only the member changes; the field still shows "TITLE". Had the exchange gone on past the
    // bad float, m_text would now be "TITLE". The integer comes before the float, so its 5 does
    // arrive.
    dlg.m_text = "unchanged";
    EXPECT_FALSE(dlg.updateData(true));
    EXPECT_EQ(dlg.m_int, 5);
    EXPECT_EQ(dlg.m_text, "unchanged");
}

TEST_F(DialogTest, MapIsSearchedFirstMatchFirst)
{
    dlg.sendMessage(Message::command(kButton));
    dlg.sendMessage(Message::close());
    dlg.sendMessage(Message::character(U'q'));
    // Sent by hand with no timer running, so the entry is tested apart from the clock.
    dlg.sendMessage(Message::timer(0));
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"first", "close", "char q", "timer 0"}));
    // The close entry took the message: the default (Cancel) did not run.
    EXPECT_FALSE(dlg.hasEnded());
}

TEST_F(DialogTest, UnmatchedMessagesGetTheDefaultHandling)
{
    dlg.sendMessage(Message::command(999));  // no entry, no default: nothing
    EXPECT_FALSE(dlg.hasEnded());
    // This text would raise the integer prompt if Cancel read the fields, so the empty prompt list
    // below shows that it did not.
    setField(kIntField, "oops");
    dlg.sendMessage(Message::command(IDC_CANCEL));  // Escape ends without reading the fields
    EXPECT_TRUE(dlg.hasEnded());
    EXPECT_EQ(dlg.result(), IDCANCEL);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DialogTest, ControlsReportThroughTheMap)
{
    QWidget* check = QApplication::focusWidget();
    (void)check;
    Window* box = dlg.getDlgItem(kCheck);
    ASSERT_NE(box, nullptr);
    // A click anywhere in the check box's rectangle ticks it, not only on its box.
    dlg.showWindow(SW_SHOW);
    const Rect r = box->geometry();
    QWidget* w = nullptr;
    // Only visible windows are searched, hence the showWindow() before. Each one overwrites `w`,
    // so the test counts on the dialog being the only window shown. The geometry is relative to
    // the client area, and clientOrigin() shifts it to the frame. `right` is exclusive: with
    // 7-pixel base units the box spans 105 to 119, and an origin of 3 gives x = 3 + 119 - 1 = 121.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible()) w = top->childAt(dlg.clientOrigin().x + r.right - 1, dlg.clientOrigin().y + r.top + 1);
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() - 1, 1));
    EXPECT_EQ(dlg.m_check.getCheck(), BST_CHECKED);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"check 1"}));
}

TEST_F(DialogTest, SliderReleaseIsANotificationAfterTheMove)
{
    dlg.m_slider.setRange(0, 1000);
    dlg.m_slider.setPos(250);
    dlg.sendMessage(Message::notify(kSlider, NM_RELEASEDCAPTURE));
    // The list holds nothing else, so setRange() and setPos() did not reach the release handler
    // themselves.
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"release 250"}));
}

TEST_F(DialogTest, HiddenControlsStayHidden)
{
    EXPECT_FALSE(dlg.getDlgItem(kHidden)->isVisible());
    EXPECT_TRUE(dlg.getDlgItem(kButton)->isVisible());
}

TEST_F(DialogTest, WindowTimerTicksIntoTheMap)
{
    ASSERT_TRUE(dlg.setTimer(0, 10));
    EXPECT_TRUE(dlg.hasTimer(0));
    testsupport::eventuallyPumping([&] { return !dlg.calls.empty(); });
    ASSERT_FALSE(dlg.calls.empty());
    // Further ticks may have come in by now, so only the first entry is compared.
    EXPECT_EQ(dlg.calls.front(), "timer 0");
    EXPECT_TRUE(dlg.killTimer(0));
    EXPECT_FALSE(dlg.hasTimer(0));
    // The timer is already gone, so a second kill reports false.
    EXPECT_FALSE(dlg.killTimer(0));
}

TEST_F(DialogTest, AParkedTimerSleepsUntilTheWindowHandlesSomething)
{
    const auto ticks = [&] { return std::count(dlg.calls.begin(), dlg.calls.end(), "timer 0"); };
    ASSERT_TRUE(dlg.setTimer(0, 50));
    // The condition wants exactly one tick, so a poll has to fall between the first and the
    // second; the 50 ms period leaves room for that and for parking.
    ASSERT_TRUE(testsupport::eventuallyPumping([&] { return ticks() == 1; }));
    dlg.parkTimer(0);
    // A parked timer still counts as set.
    EXPECT_TRUE(dlg.hasTimer(0) && dlg.isTimerParked(0));
    // Drawing is not something handled: the timer sleeps through it.
    dlg.getDlgItem(kButton)->redraw();
    // Six periods of 50 ms: a timer still awake would have ticked several times.
    testsupport::pumpEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(ticks(), 1);

    // A call from elsewhere wakes it, and it ticks on.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::eventuallyPumping([&] { return ticks() == 2; }));
    EXPECT_FALSE(dlg.isTimerParked(0));
    ASSERT_TRUE(testsupport::eventuallyPumping([&] { return ticks() == 4; }));

    // Started again, it is awake; killed, it is gone.
    dlg.parkTimer(0);
    // The same id is set again without a kill, which also clears the parked state.
    ASSERT_TRUE(dlg.setTimer(0, 50));
    EXPECT_FALSE(dlg.isTimerParked(0));
    EXPECT_TRUE(dlg.killTimer(0));
    EXPECT_FALSE(dlg.hasTimer(0) || dlg.isTimerParked(0));
}

TEST_F(DialogTest, HandlerExceptionIsShownNotThrown)
{
    // Replaces the map entirely: the button command throws, and everything else is left to the
    // default handling.
    class Throwing : public TestDlg {
        bool onMessage(const Message& m, std::intptr_t&) override
        {
            if (m.kind == MessageKind::Command && m.id == kButton) throw std::runtime_error("disk on fire");
            return false;
        }
    } thrower;
    ASSERT_TRUE(thrower.create());
    EXPECT_NO_THROW(thrower.sendMessage(Message::command(kButton)));
    // The exception's what() text became the prompt, and the fixture's recorder also catches
    // prompts from this second dialog.
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"disk on fire"});
}

TEST_F(DialogTest, RegionIsAnEllipseInWindowCoordinates)
{
    // Centre (52, 42), half-axes 48 and 38. The point (5, 5) is inside the rectangle but outside
    // the ellipse: (47/48)² + (37/38)² is about 1.9, above 1.
    const Region r = Region::ellipse(Rect{4, 4, 100, 80});
    dlg.setWindowRgn(r, true);
    EXPECT_TRUE(r.contains(Point{52, 42}));
    EXPECT_FALSE(r.contains(Point{5, 5}));
    EXPECT_FALSE(r.contains(Point{99, 79}));
    // Its edges touch the bounding rectangle's sides and stay inside it.
    for (Point in : {Point{5, 42}, Point{98, 42}, Point{52, 5}, Point{52, 78}})
        EXPECT_TRUE(r.contains(in)) << in.x << "," << in.y;
    // 100 and 80 are the exclusive right and bottom sides. The outermost columns and rows, 4 and
    // 99 across, 4 and 79 down, are not tested on the axes, which leaves the rounding of the edge
    // one pixel of play.
    for (Point out : {Point{3, 42}, Point{100, 42}, Point{52, 3}, Point{52, 80}})
        EXPECT_FALSE(r.contains(out)) << out.x << "," << out.y;
    // The window takes that shape: it gives the same region back, and its widget is masked to
    // it (what the window system clips input and drawing to).
    const Region taken = dlg.windowRgn();
    const QWidget* frame = platform::ui::detail::qtWidget(&dlg);
    ASSERT_NE(frame, nullptr);
    // The points lie both inside and outside. A widget without a mask returns an empty region, so
    // (52, 42) would fail if the shape had not been applied.
    for (Point p : {Point{52, 42}, Point{5, 5}, Point{99, 79}, Point{5, 42}, Point{3, 42}, Point{52, 78}}) {
        EXPECT_EQ(taken.contains(p), r.contains(p)) << p.x << "," << p.y;
        EXPECT_EQ(frame->mask().contains(QPoint(p.x, p.y)), r.contains(p)) << p.x << "," << p.y;
    }
}

}  // namespace
