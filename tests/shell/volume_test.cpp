// Sound box, volume slider, Up / Mute / Down, the speed presets, Eject and Exit.

#include "media_fixture.h"

#include "shell/resource.h"

#include "platform/mm/command_string.h"
#include "platform/mm/wave_level.h"
#include "platform/ui/detail/window_access.h"

#include <QTest>
#include <QWheelEvent>

using namespace platform::ui;
using platform::media::MediaOp;

namespace {

// The tests compare the exact volume calls a medium receives, so SetUp drops the calls made by
// opening it and each test starts from an empty list.
class VolumeTest : public ScriptedMediaTest {
protected:
    void SetUp() override
    {
        ScriptedMediaTest::SetUp();
        open(file("v.mp3", 10000));
        media()->clearCalls();
    }
    // The level is taken from the thumb when the slider is painted. Sending the paint notification
    // by hand makes that happen at a known point, since setPos alone is not enough.
    void drawSlider() { send(Message::notify(IDC_VOLUME_SLIDER, NM_CUSTOMDRAW)); }
    // Keeps the set_volume calls in the order made and leaves out other operations, so a test can
    // compare levels alone.
    std::vector<int> volumes() const
    {
        std::vector<int> v;
        for (const auto& c : media()->calls())
            if (c.op == MediaOp::set_volume) v.push_back(static_cast<int>(c.value));
        return v;
    }
};

TEST_F(VolumeTest, UpAndDownStepByTenPercentWithinTheirEnds)
{
    for (int i = 0; i < 6; ++i)
        command(ID_VOLUME_UP);
    EXPECT_EQ(dlg->m_volumePercent, 100);
    // The volume starts at 50 percent and a level is ten times the percentage: five steps reach
    // 1000, and the sixth stays there but is still handed over.
    EXPECT_EQ(volumes(), (std::vector<int>{600, 700, 800, 900, 1000, 1000}));
    media()->clearCalls();
    // Ten steps lead from 100 to 0 percent; the eleventh stays at 0 and is sent as well, which
    // makes eleven calls.
    for (int i = 0; i < 11; ++i)
        command(ID_VOLUME_DOWN);
    EXPECT_EQ(dlg->m_volumePercent, 0);
    EXPECT_EQ(volumes().back(), 0);
    EXPECT_EQ(volumes().size(), 11u);
}

TEST_F(VolumeTest, WithTheBoxClearUpAndDownDoNothingAndMuteTicksIt)
{
    dlg->m_chkSound.click();  // clears the box: silence
    EXPECT_EQ(dlg->m_chkSound.getCheck(), BST_UNCHECKED);
    EXPECT_EQ(volumes(), (std::vector<int>{0}));
    media()->clearCalls();
    command(ID_VOLUME_UP);
    command(ID_VOLUME_DOWN);
    // With the box clear even a paint of the slider must hand nothing over, or moving the thumb
    // would break the silence.
    drawSlider();
    EXPECT_TRUE(volumes().empty());
    EXPECT_EQ(dlg->m_volumePercent, 50);
    command(ID_VOLUME_MUTE);
    EXPECT_EQ(dlg->m_chkSound.getCheck(), BST_CHECKED);
    // Ticking the box brings back the kept 50 percent as level 500, so the silence must not have
    // overwritten m_volumePercent.
    EXPECT_EQ(volumes(), (std::vector<int>{500}));
    command(ID_VOLUME_MUTE);
    EXPECT_EQ(dlg->m_chkSound.getCheck(), BST_UNCHECKED);
    EXPECT_EQ(volumes(), (std::vector<int>{500, 0}));
}

TEST_F(VolumeTest, SliderTopIsLoudBottomIsSilent)
{
    dlg->m_volSlider.setPos(0);
    drawSlider();
    dlg->m_volSlider.setPos(1000);
    drawSlider();
    dlg->m_volSlider.setPos(250);
    drawSlider();
    // The level is 1000 minus the thumb's position, because the slider's zero is at the top:
    // position 250 gives 750.
    EXPECT_EQ(volumes(), (std::vector<int>{1000, 0, 750}));
    EXPECT_EQ(dlg->m_volumeLevel, 750);
}

// Raw PCM, the speed change's output and the recording's play-back go through the wave device:
// every hand-over reaches it at the same level, both channels alike, and the window gives the
// device back at full level when it goes.
TEST_F(VolumeTest, TheWaveDeviceTakesEveryLevelTheMediumTakes)
{
    const auto waveLevel = [] {
        std::uint32_t v = 0;
        EXPECT_EQ(platform::mm::waveOutGetVolume(platform::mm::WAVE_MAPPER, &v), platform::mm::MMSYSERR_NOERROR);
        return v;
    };
    dlg->m_volSlider.setPos(1000);  // the bottom
    drawSlider();
    EXPECT_EQ(waveLevel(), 0u);
    dlg->m_volSlider.setPos(500);
    drawSlider();
    // Each 16-bit half of the value is one channel. Half of 0xFFFF is 32767.5, cut to 0x7FFF, and
    // both halves carry it.
    EXPECT_EQ(waveLevel(), 0x7FFF7FFFu);
    command(ID_VOLUME_MUTE);
    EXPECT_EQ(waveLevel(), 0u);
    command(ID_VOLUME_MUTE);
    EXPECT_EQ(waveLevel(), 0x7FFF7FFFu);  // 50 percent
    command(ID_SPEED_DOUBLE);
    dlg->m_chkSound.click();  // clear: silence
    EXPECT_EQ(waveLevel(), 0u);
    dlg->m_chkSound.click();  // tick: 2000 is as loud as the wave device goes
    EXPECT_EQ(waveLevel(), 0xFFFFFFFFu);
    // The device stands at full level after the step above. Silencing it first makes the last
    // check prove that destroying the window restores the level.
    dlg->m_volSlider.setPos(1000);
    drawSlider();
    dlg.reset();
    EXPECT_EQ(waveLevel(), 0xFFFFFFFFu);
}

TEST_F(VolumeTest, SpeedPresetsReachTheMediumWithTheNextTick)
{
    // With the box clear a preset is only remembered, so the next tick of the box shows the value
    // it left: 2000 for double, 500 for half.
    dlg->m_chkSound.click();  // clear
    media()->clearCalls();
    command(ID_SPEED_DOUBLE);
    EXPECT_TRUE(volumes().empty());
    dlg->m_chkSound.click();  // tick: hands the level over
    EXPECT_EQ(volumes(), (std::vector<int>{2000}));
    dlg->m_chkSound.click();
    // The click before this cleared the box and sent a 0, which is dropped here so that only the
    // tick's level is compared.
    media()->clearCalls();
    command(ID_SPEED_HALF);
    dlg->m_chkSound.click();
    EXPECT_EQ(volumes(), (std::vector<int>{500}));
}

TEST_F(VolumeTest, EjectAlternatesStartingWithOpen)
{
    // The drive list holds just a path that this test never creates, so the eject commands find no
    // drive on the machine running it. The override lasts until the end of the test.
    platform::mm::ScopedOpticalDrivePaths noDrive({(folder / "no-drive").string()});
    EXPECT_EQ(dlg->m_doorOpen, 0.0);
    command(IDC_EJECT);
    EXPECT_EQ(dlg->m_doorOpen, 1.0);
    command(IDC_EJECT);
    EXPECT_EQ(dlg->m_doorOpen, 0.0);
    command(ID_FILE_EJECT);
    command(ID_FILE_INSERT);
    EXPECT_TRUE(prompt.messages().empty());  // no drive: no message
}

TEST_F(VolumeTest, TheWheelMovesTheVolumeFivePercentTheArrowsOneAndThePageKeysTen)
{
    QWidget* slider = platform::ui::detail::qtWidget(dlg->getDlgItem(IDC_VOLUME_SLIDER));
    ASSERT_NE(slider, nullptr);
    // An angle of 120 is one notch of a common mouse wheel. sendEvent delivers before it returns,
    // so the event can live on the stack.
    auto notch = [&](int angle) {
        const QPointF at = QRectF(slider->rect()).center();
        QWheelEvent e(at, slider->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(slider, &e);
    };
    // Open left it at half; the level follows the thumb at the slider's next paint.
    const struct {
        const char* what;
        std::function<void()> act;
        int level;
    } cases[] = {
        {"a notch up", [&] { notch(120); }, 550},
        {"two notches down", [&] { notch(-120), notch(-120); }, 450},
        {"the up arrow", [&] { QTest::keyClick(slider, Qt::Key_Up); }, 460},
        {"Page Up", [&] { QTest::keyClick(slider, Qt::Key_PageUp); }, 560},
        {"Page Down", [&] { QTest::keyClick(slider, Qt::Key_PageDown); }, 460},
        {"the down arrow", [&] { QTest::keyClick(slider, Qt::Key_Down); }, 450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        media()->clearCalls();
        c.act();
        drawSlider();
        // Exactly one call is expected, even after two notches: the thumb moves twice, but the
        // level is handed over once, by the paint.
        EXPECT_EQ(volumes(), std::vector<int>{c.level});
    }
}

TEST_F(VolumeTest, AnArrowKeyOnThePositionSliderSeeksFiveSecondsWhenLetGo)
{
    QWidget* slider = platform::ui::detail::qtWidget(dlg->getDlgItem(IDC_POS_SLIDER));
    ASSERT_NE(slider, nullptr);
    // Press and release are sent separately, not as one keyClick, so that the silence between them
    // can be checked.
    QTest::keyPress(slider, Qt::Key_Right);
    EXPECT_TRUE(media()->calls().empty());  // the thumb moves; the sound waits for the key to go up
    QTest::keyRelease(slider, Qt::Key_Right);
    std::vector<platform::media::MediaCall> seeks;
    // Only seeks are compared, since letting go of the slider also sends other calls, such as a
    // pause. The medium stood at 0, so one arrow step lands on 5000 ms.
    for (const auto& c : media()->calls())
        if (c.op == MediaOp::seek) seeks.push_back(c);
    EXPECT_EQ(seeks, (std::vector<platform::media::MediaCall>{{MediaOp::seek, 5000}}));
}

TEST_F(VolumeTest, ExitEndsThroughOk)
{
    command(ID_FILE_EXIT);
    EXPECT_TRUE(dlg->hasEnded());
    EXPECT_EQ(dlg->result(), IDOK);
}

}  // namespace
