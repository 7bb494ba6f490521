// The main window as it opens and as it closes.

#include "shell_fixture.h"

#include "shell/Aboute.h"
#include "shell/errorprint.h"
#include "shell/resource.h"

#include "platform/ui/prompt.h"

#include <QApplication>
#include <QImage>

#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// Checks the main window's state from opening to closing, mostly on the dialog that the fixture
// holds in dlg. The tests act through messages, commands and field texts, then read members,
// widget geometry, saved screenshots or the boxes recorded by prompt. No box needs a user, and its
// text, caption and style can be compared afterwards. Once a dialog has ended, a test that goes on
// needs a new one. ErrorPrint is tested without a window and the about box on dialogs of its own.
TEST_F(MainWindowTest, OpensWithItsTitleFieldsAndInitialValues)
{
    // The leading spaces are part of the title, so code that looks for the window by its name has
    // to match the end of the text.
    EXPECT_EQ(dlg->text(), std::string(39, ' ') + "ZAL PROJECT");
    // The format fields show the members as they were before the window set them.
    EXPECT_EQ(field(IDC_CHANNELS), "0");
    EXPECT_EQ(field(IDC_BITS), "0");
    EXPECT_EQ(field(IDC_KHZ), "0");
    EXPECT_EQ(dlg->m_channels, 1);
    EXPECT_EQ(dlg->m_bits, 16);
    EXPECT_FLOAT_EQ(dlg->m_kHz, 8.0f);
    EXPECT_EQ(dlg->m_animInterval, 100);
    EXPECT_EQ(dlg->m_firstOpen, 1);
    // The level runs at ten times the percentage: 500 is 50 percent.
    EXPECT_EQ(dlg->m_volumeLevel, 500);
    EXPECT_EQ(dlg->m_volumePercent, 50);
    // The time line: its label and four zeros.
    for (int id : {IDC_ELAPSED_MIN, IDC_ELAPSED_SEC, IDC_TOTAL_MIN, IDC_TOTAL_SEC})
        EXPECT_EQ(field(id), "0") << id;
    EXPECT_EQ(field(IDC_TITLE), "");
    // After the next transfer they show what the window set.
    dlg->updateData(false);
    EXPECT_EQ(field(IDC_CHANNELS), "1");
    EXPECT_EQ(field(IDC_BITS), "16");
    EXPECT_EQ(field(IDC_KHZ), "8");
}

TEST_F(MainWindowTest, OnlyTheFirstPictureAndTheVisibleControlsShow)
{
    EXPECT_TRUE(dlg->m_pic1056.isVisible());
    for (Static* pic : {&dlg->m_pic1057, &dlg->m_pic1058, &dlg->m_pic1077, &dlg->m_pic1078, &dlg->m_pic1079,
                        &dlg->m_pic1080, &dlg->m_pic1081, &dlg->m_pic1082, &dlg->m_pic1083, &dlg->m_pic1084})
        EXPECT_FALSE(pic->isVisible()) << pic->controlId();
    for (int hidden : {IDC_REPEAT_LABEL, IDC_REC_LABEL, IDC_PLAYLIST, IDC_EJECT, IDC_ANIMATE, IDC_STRETCH})
        EXPECT_FALSE(dlg->getDlgItem(hidden)->isVisible()) << hidden;
    EXPECT_FALSE(dlg->m_animate.isEnabled());
    EXPECT_EQ(dlg->m_btnRec.text(), "Rec");
    // Pictures take the size of their bitmaps.
    EXPECT_EQ(dlg->m_pic1056.geometry().width(), 139);
    EXPECT_EQ(dlg->m_pic1056.geometry().height(), 96);
    EXPECT_EQ(dlg->m_pic1077.geometry().width(), 154);
}

TEST_F(MainWindowTest, BitmapButtonsFindTheirFacesByCaptionAndTakeTheNormalSize)
{
    EXPECT_FALSE(dlg->m_btnPlay.normalBitmap().isNull());
    EXPECT_EQ(dlg->m_btnPlay.geometry().width(), 25);
    EXPECT_EQ(dlg->m_btnPlay.geometry().height(), 25);
    EXPECT_FALSE(dlg->m_btnPlay.disabledBitmap().isNull());  // PLAYX
    // "previus", "forward" and "x" are found whatever the case of the resource names.
    for (BitmapButton* b : {&dlg->m_btnPrevious, &dlg->m_btnForward, &dlg->m_btnExit, &dlg->m_btnClose}) {
        EXPECT_FALSE(b->normalBitmap().isNull()) << b->controlId();
        EXPECT_FALSE(b->pressedBitmap().isNull()) << b->controlId();
        // These buttons have no focused face, and that is not a failure to load: only the normal
        // face decides what autoLoad returns below.
        EXPECT_TRUE(b->focusedBitmap().isNull()) << b->controlId();
        EXPECT_EQ(b->geometry().width(), 25);
        EXPECT_EQ(b->geometry().height(), 24);
    }
    // A caption without a normal face leaves a plain button and says so.
    BitmapButton plain;
    // The face is looked up by the control's caption, here "Rec", not by its id.
    EXPECT_FALSE(plain.autoLoad(IDC_REC, *dlg));
    EXPECT_TRUE(plain.normalBitmap().isNull());
}

TEST_F(MainWindowTest, WindowIsTheEllipseFromFourFourToTheClientSize)
{
    const Rect client = dlg->clientRect();
    const Rect window = dlg->windowRect();
    EXPECT_EQ(client, (Rect{0, 0, 397, 369}));
    // The region is measured from the window's corner, frame included, while the client rectangle
    // starts at 0,0 of its own. The window is 403 by 394 around a client area of 397 by 369.
    const Region& r = dlg->m_windowRgn;
    EXPECT_TRUE(r.contains(Point{client.width() / 2, client.height() / 2}));
    // The top-left 4-pixel strip of the frame is never drawn.
    for (int i = 0; i < window.width(); ++i)
        ASSERT_FALSE(r.contains(Point{i, 3})) << i;
    // A strip along the bottom as high as the frame and caption, and one along the right as wide
    // as the frame, lie wholly outside.
    for (int x = 0; x < window.width(); ++x)
        for (int y = client.height(); y < window.height(); ++y)
            ASSERT_FALSE(r.contains(Point{x, y})) << x << "," << y;
    for (int y = 0; y < window.height(); ++y)
        for (int x = client.width(); x < window.width(); ++x)
            ASSERT_FALSE(r.contains(Point{x, y})) << x << "," << y;
    // These sizes also prove that the strips above were not empty; with no frame, both pairs of
    // loops would pass without checking a point.
    EXPECT_EQ(window.height() - client.height(), 25);
    EXPECT_EQ(window.width() - client.width(), 6);
}

TEST_F(MainWindowTest, ScreenshotIsRoundInTheWindowColours)
{
    const std::string path = ::testing::TempDir() + "/plyra-main.png";
    ASSERT_TRUE(dlg->saveScreenshot(path));
    QImage img(QString::fromStdString(path));
    ASSERT_FALSE(img.isNull());
    // The corners are tested by alpha because the ellipse never reaches them, and the image keeps
    // them transparent.
    EXPECT_EQ(qAlpha(img.pixel(1, 1)), 0);  // outside: nothing drawn
    EXPECT_EQ(qAlpha(img.pixel(img.width() - 2, img.height() - 2)), 0);
    const QRgb inside = img.pixel(200, 200);
    EXPECT_EQ(qAlpha(inside), 255);
    // QColor drops the alpha of a pixel, so this compares the colour alone. The point lies well
    // inside the ellipse, near its left edge.
    EXPECT_EQ(QColor(img.pixel(45, 200)).rgb(), QColor(156, 24, 24).rgb());
}

TEST_F(MainWindowTest, IconicWindowPaintsItsIconCentred)
{
    dlg->showWindow(SW_SHOWMINIMIZED);
    ASSERT_TRUE(dlg->isIconic());
    QWidget* client = QApplication::focusWidget();
    (void)client;
    const std::string path = ::testing::TempDir() + "/plyra-iconic.png";
    ASSERT_TRUE(dlg->saveScreenshot(path));
    QImage img(QString::fromStdString(path));
    // The image includes the frame, so client coordinates have to be moved by the client origin
    // before a pixel is read.
    const Point o = dlg->clientOrigin();
    // (397 - 32 + 1) / 2 = 183, (369 - 32 + 1) / 2 = 169: the icon's box, background around it.
    const QColor background(156, 24, 24);
    // Counts the pixels of the 32 by 32 box that differ from the background. More than 100 of the
    // 1024 is enough to show an icon without tying the test to its exact drawing.
    int differentInside = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differentInside += QColor(img.pixel(o.x + 183 + x, o.y + 169 + y)) != background;
    EXPECT_GT(differentInside, 100);
    // Row 168 is just above the icon's box and column 182 just left of it, so an icon placed one
    // pixel too high or too far left would put its edge there. The column's range, 120 to 249,
    // takes in all of the box's rows, 169 to 200.
    for (int x = 0; x < 397; x += 7)
        EXPECT_EQ(QColor(img.pixel(o.x + x, o.y + 168)).rgb(), background.rgb()) << x;
    for (int y = 120; y < 250; y += 5)
        EXPECT_EQ(QColor(img.pixel(o.x + 182, o.y + y)).rgb(), background.rgb()) << y;
    EXPECT_FALSE(dlg->OnQueryDragIcon().isNull());
}

TEST_F(MainWindowTest, CloseMessageAsksWhyOnceThenEnds)
{
    send(Message::close());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, " WHY ? ");
    EXPECT_EQ(prompt.messages()[0].caption, "Security");
    EXPECT_EQ(prompt.messages()[0].style, MB_OK);
    EXPECT_TRUE(dlg->hasEnded());
    // The result is the same as for a cancelled dialog; what sets the close message apart from
    // Escape is the box.
    EXPECT_EQ(dlg->result(), IDCANCEL);
}

TEST_F(MainWindowTest, EscapeEndsWithoutABoxEnterReadsTheFields)
{
    command(IDC_CANCEL);
    EXPECT_TRUE(dlg->hasEnded());
    EXPECT_TRUE(prompt.messages().empty());

    // The first dialog has ended, so the Enter half needs a new one. The prompt is the same, and
    // its list is still empty at this point.
    dlg = std::make_unique<CPlyraDlg>();
    ASSERT_TRUE(dlg->create());
    setField(IDC_BITS, "abc");
    // A field that cannot be read stops OK before the dialog ends, so the window stays open and
    // the entry can be corrected.
    command(IDC_OK);
    EXPECT_FALSE(dlg->hasEnded());
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Please enter an integer."});
    setField(IDC_BITS, "16");
    setField(IDC_KHZ, "fast");
    command(IDC_OK);
    EXPECT_FALSE(dlg->hasEnded());
    // The recorder keeps the earlier message, so only the last one is compared.
    EXPECT_EQ(prompt.texts().back(), "Please enter a number.");
    setField(IDC_KHZ, "44.1");
    command(IDC_OK);
    EXPECT_TRUE(dlg->hasEnded());
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_FLOAT_EQ(dlg->m_kHz, 44.1f);
}

TEST_F(MainWindowTest, CharacterToTheWindowItselfShowsCharOncePerCharacter)
{
    // Sent to the dialog and not to a control, so no field takes the letters.
    send(Message::character(U'a'));
    send(Message::character(U'b'));
    ASSERT_EQ(prompt.texts(), (std::vector<std::string>{"Char", "Char"}));
    EXPECT_EQ(prompt.messages()[0].caption, appTitle());
    EXPECT_EQ(prompt.messages()[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_FALSE(dlg->hasEnded());
}

TEST_F(MainWindowTest, UnboundMenuCommandsAndStrayControlsDoNothing)
{
    for (int id : {32773, 32778, 32779, 32781, 32785, 32790, 32791, 32792, 32793, 32804, 1063})
        command(id);
    send(Message::notify(IDC_POS_SLIDER, NM_CUSTOMDRAW));
    send(Message{MessageKind::HScroll, IDC_POS_SLIDER, 0, 5});
    // Checks that nothing is shown and nothing ends; it does not compare the window's members.
    EXPECT_TRUE(prompt.messages().empty());
    EXPECT_FALSE(dlg->hasEnded());
}

TEST(ErrorPrint, FormatsLikePrintfIntoAWarningBox)
{
    // Must exist before the first ErrorPrint, which takes no prompt as an argument, so that the
    // boxes are recorded.
    RecordingPrompt prompt;
    setAppTitle("Plyra");
    ErrorPrint("Unable to open file");
    ErrorPrint("%d buffers lost", 3);
    // The text is a format even when no values follow, so a percent sign has to be doubled.
    ErrorPrint("100%% done");
    ASSERT_EQ(prompt.texts(), (std::vector<std::string>{"Unable to open file", "3 buffers lost", "100% done"}));
    EXPECT_EQ(prompt.messages()[0].caption, "Plyra");
    EXPECT_EQ(prompt.messages()[0].style, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(MainWindowTest, AboutBoxHasNoCaptionAndClosesOnOkEnterAndEscape)
{
    for (int closer : {1, IDC_OK, IDC_CANCEL}) {
        // A new box for each id, since the one before has already ended.
        CAboutDlg about;
        ASSERT_TRUE(about.create());
        EXPECT_EQ(about.text(), "");
        std::vector<std::string> texts;
        for (Window* w : about.controls())
            texts.push_back(w->text());
        // The order counts too: the texts are compared in the order in which controls() gives
        // them.
        EXPECT_EQ(texts, (std::vector<std::string>{"OK", "", "Sonaro V. 1.0.1"}));
        about.sendMessage(Message::command(closer));
        EXPECT_TRUE(about.hasEnded()) << closer;
    }
}

}  // namespace
