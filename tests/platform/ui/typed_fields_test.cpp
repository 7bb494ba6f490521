// What the user does to the controls survives the program's refreshes: a field typed into keeps
// its text through every transfer to the controls until a transfer from the controls has read
// it, and a track bar held with the mouse keeps its thumb where the user has it. A click on the
// groove pages towards the click, a fifth of the range at a time.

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
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform::ui;

namespace {

constexpr int kTemplate = 9200;
constexpr int kIntField = 21, kFloatField = 22, kTextField = 23, kSlider = 24;

void registerTemplate()
{
    uitest::addTestDialog(
        kTemplate, 200, 100, "Typed",
        {
            {kIntField, ControlKind::Edit, "", 10, 10, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
            {kFloatField, ControlKind::Edit, "", 10, 30, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0},
            {kTextField, ControlKind::Edit, "", 10, 50, 40, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_UPPERCASE, 0},
            {kSlider, ControlKind::Slider, "", 10, 70, 140, 11, WS_VISIBLE | WS_TABSTOP, 0},
        });
}

class FieldsDlg : public Dialog {
public:
    FieldsDlg() : Dialog(kTemplate) {}

    int m_int = 1;
    float m_float = 8.0f;
    std::string m_text = "title";
    SliderCtrl m_slider;
    std::vector<int> releases;  // the slider's position at each release

    void release(std::intptr_t& r)
    {
        releases.push_back(m_slider.getPos());
        r = 0;
    }

protected:
    void DoDataExchange(DataExchange& dx) override
    {
        dx.control(kSlider, m_slider);
        dx.text(kIntField, m_int);
        dx.text(kFloatField, m_float);
        dx.text(kTextField, m_text);
    }

    bool onMessage(const Message& m, std::intptr_t& r) override
    {
        static const MessageMap<FieldsDlg> map{onNotify(kSlider, NM_RELEASEDCAPTURE, &FieldsDlg::release)};
        return map.dispatch(*this, m, r);
    }
};

class TypedFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureApplication());
        registerTemplate();
        ASSERT_TRUE(dlg.create());
        dlg.showWindow(SW_SHOW);
    }

    QLineEdit* edit(int id) { return qobject_cast<QLineEdit*>(detail::qtWidget(dlg.getDlgItem(id))); }
    QSlider* slider() { return qobject_cast<QSlider*>(detail::qtWidget(dlg.getDlgItem(kSlider))); }

    // Replaces the field's text by keystrokes, as the user does.
    void type(int id, const std::string& text)
    {
        QLineEdit* e = edit(id);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromStdString(text));
    }

    // The thumb's centre and a point of the groove at `fraction` of its length.
    QPoint thumbCentre()
    {
        QStyleOptionSlider opt;
        opt.initFrom(slider());
        opt.orientation = Qt::Horizontal;
        opt.minimum = slider()->minimum();
        opt.maximum = slider()->maximum();
        opt.sliderPosition = slider()->sliderPosition();
        opt.sliderValue = slider()->value();
        opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        return slider()->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider()).center();
    }
    QPoint groovePoint(double fraction)
    {
        return QPoint(static_cast<int>(slider()->width() * fraction), slider()->height() / 2);
    }

    RecordingPrompt prompt;
    FieldsDlg dlg;
};

TEST_F(TypedFieldsTest, TypedTextSurvivesRefreshesUntilItIsRead)
{
    // Each step acts on the int field (member m_int) and the float field (member m_float).
    enum class Step { TypeInt, TypeFloat, Refresh, Read, ProgramSetsInt };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* intShown;
        const char* floatShown;
        int intMember;
        float floatMember;
    } cases[] = {
        // Refresh: the program puts 16 / 8 into the members and transfers them to the controls.
        {"untouched fields show the members", {Step::Refresh}, "16", "8", 16, 8.0f},
        {"typed text outlives three refreshes",
         {Step::TypeInt, Step::TypeFloat, Step::Refresh, Step::Refresh, Step::Refresh},
         "2",
         "44.1",
         16,
         8.0f},
        {"a read takes what was typed",
         {Step::TypeInt, Step::TypeFloat, Step::Refresh, Step::Read},
         "2",
         "44.1",
         2,
         44.1f},
        {"after the read a refresh shows the members again",
         {Step::TypeInt, Step::TypeFloat, Step::Read, Step::Refresh},
         "16",
         "8",
         16,
         8.0f},
        {"only the field typed into is kept", {Step::TypeInt, Step::Refresh}, "2", "8", 16, 8.0f},
        {"text the program sets is a transfer, not typing",
         {Step::TypeInt, Step::ProgramSetsInt, Step::Refresh},
         "16",
         "8",
         16,
         8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.m_int = 1;
        dlg.m_float = 1.0f;
        dlg.updateData(false);
        for (Step s : c.steps) {
            switch (s) {
            case Step::TypeInt: type(kIntField, "2"); break;
            case Step::TypeFloat: type(kFloatField, "44.1"); break;
            case Step::Refresh:
                dlg.m_int = 16;
                dlg.m_float = 8.0f;
                dlg.updateData(false);
                break;
            case Step::Read: ASSERT_TRUE(dlg.updateData(true)); break;
            case Step::ProgramSetsInt: dlg.getDlgItem(kIntField)->setText("5"); break;
            }
        }
        EXPECT_EQ(edit(kIntField)->text().toStdString(), c.intShown);
        EXPECT_EQ(edit(kFloatField)->text().toStdString(), c.floatShown);
        EXPECT_EQ(dlg.m_int, c.intMember);
        EXPECT_FLOAT_EQ(dlg.m_float, c.floatMember);
    }
}

// A refresh that comes between the user's select-all and the first key: the field shows the
// same text, and the selection must still be there for the key to replace it.
TEST_F(TypedFieldsTest, ARefreshOfTheSameTextKeepsTheSelectionAndTheCaret)
{
    dlg.m_int = 1;
    dlg.updateData(false);
    QLineEdit* e = edit(kIntField);
    e->setFocus();
    e->selectAll();
    dlg.updateData(false);
    EXPECT_EQ(e->selectedText(), "1");
    QTest::keyClicks(e, "2");
    EXPECT_EQ(e->text(), "2");

    e->setCursorPosition(0);
    dlg.m_float = 8.0f;
    dlg.updateData(false);  // the int field holds typed text; the float field shows 8 again
    EXPECT_EQ(e->cursorPosition(), 0);
}

TEST_F(TypedFieldsTest, TextThatDoesNotParseIsKeptForTheUserToMend)
{
    type(kIntField, "7x");
    EXPECT_FALSE(dlg.updateData(true));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Please enter an integer."});
    dlg.m_int = 16;
    dlg.updateData(false);
    EXPECT_EQ(edit(kIntField)->text(), "7x");
    type(kIntField, "7");
    EXPECT_TRUE(dlg.updateData(true));
    EXPECT_EQ(dlg.m_int, 7);
}

TEST_F(TypedFieldsTest, AnUpperCaseFieldKeepsWhatWasTypedToo)
{
    type(kTextField, "abc");
    EXPECT_EQ(edit(kTextField)->text(), "ABC");
    dlg.m_text = "other";
    dlg.updateData(false);
    EXPECT_EQ(edit(kTextField)->text(), "ABC");
    ASSERT_TRUE(dlg.updateData(true));
    EXPECT_EQ(dlg.m_text, "ABC");
}

TEST_F(TypedFieldsTest, AHeldThumbStaysWhereTheUserHasIt)
{
    dlg.m_slider.setRange(0, 1000);
    dlg.m_slider.setPos(0);
    QSlider* s = slider();
    const QPoint from = thumbCentre();
    QTest::mousePress(s, Qt::LeftButton, {}, from);
    const QPoint to = groovePoint(0.75);
    QTest::mouseMove(s, to);
    const int dragged = s->value();
    EXPECT_GT(dragged, 600);
    dlg.m_slider.setPos(120);  // a tick while the mouse holds the thumb
    EXPECT_EQ(s->value(), dragged);
    QTest::mouseRelease(s, Qt::LeftButton, {}, to);
    EXPECT_EQ(dlg.releases, std::vector<int>{dragged});
    dlg.m_slider.setPos(120);  // let go: the program moves it again
    EXPECT_EQ(s->value(), 120);
}

TEST_F(TypedFieldsTest, AClickOnTheGroovePagesTowardsItAFifthOfTheRangeAtATime)
{
    struct Case {
        int rangeMax;
        int start;
        double clickAt;
        int after;
    } cases[] = {
        {1000, 0, 0.9, 200},     // right of the thumb: one page up
        {1000, 800, 0.1, 600},   // left of it: one page down
        {60000, 0, 0.5, 12000},  // a minute in ms
        {4, 0, 0.9, 1},          // a page is at least 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rangeMax);
        dlg.releases.clear();
        dlg.m_slider.setRange(0, c.rangeMax);
        dlg.m_slider.setPos(c.start);
        QTest::mouseClick(slider(), Qt::LeftButton, {}, groovePoint(c.clickAt));
        EXPECT_EQ(slider()->value(), c.after);
        EXPECT_EQ(dlg.releases, std::vector<int>{c.after});  // the release seeks there
    }
}

TEST_F(TypedFieldsTest, HoldingTheGrooveRepeatsThePageAndStopsUnderTheMouse)
{
    dlg.m_slider.setRange(0, 1000);
    dlg.m_slider.setPos(0);
    QTest::mousePress(slider(), Qt::LeftButton, {}, groovePoint(0.7));
    testsupport::pumpEventsFor(std::chrono::milliseconds(1500));
    dlg.m_slider.setPos(0);  // a tick while the mouse holds the groove
    const int held = slider()->value();
    QTest::mouseRelease(slider(), Qt::LeftButton, {}, groovePoint(0.7));
    // It went past the first page, and not on to the end: it stopped near the mouse.
    EXPECT_GE(held, 400);
    EXPECT_LE(held, 800);
    EXPECT_EQ(dlg.releases, std::vector<int>{held});
}

}  // namespace
