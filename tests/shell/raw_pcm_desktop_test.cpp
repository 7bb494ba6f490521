// What the window and the desktop show of raw PCM is what is heard: the level (the sound box,
// the slider, the desktop's volume), the position to the millisecond, where a pause stopped the
// sound, the length from the Open on; and the desktop seeks it as the window does.

#include "raw_pcm_fixture.h"

#include "shell/PlyraDesktop.h"
#include "shell/resource.h"

#include <cstdlib>

using namespace platform::ui;
using platform::audio::Direction;

namespace {

class RawPcmDesktopTest : public RawPcmTest {
protected:
    // A raw file whose every sample is `value`.
    std::string steady(const std::string& name, std::size_t samples, std::int16_t value)
    {
        const std::vector<std::int16_t> data(samples, value);
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size() * 2));
        return path;
    }
    // The last sample the device was given.
    int lastHeard() const
    {
        const auto bytes = backend.record(Direction::playback).heardBytes;
        if (bytes.size() < 2) return -1;
        return std::int16_t(bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8);
    }
    // The sample of the ramp that pcm() writes, at index `i`.
    static std::int16_t ramp(std::size_t i) { return static_cast<std::int16_t>((i * 37) % 20000 - 10000); }
};

// Sound on from the start at the slider's level: a raw file opened first is heard at that
// level, and the slider's and the desktop's levels, and the box, change what is heard.
TEST_F(RawPcmDesktopTest, ARawFileOpenedFirstIsHeardAtTheLevelShown)
{
    CPlyraDesktop desktop(*dlg);
    EXPECT_EQ(dlg->m_chkSound.getCheck(), BST_CHECKED);
    EXPECT_EQ(dlg->m_volSlider.getPos(), 500);
    EXPECT_DOUBLE_EQ(desktop.volume(), 0.5);
    open(steady("steady.pcm", 8000 * 10, 16000));
    command(IDC_PLAY);
    hear(300);
    EXPECT_NEAR(lastHeard(), 8000, 2) << "not at the level shown";

    desktop.setVolume(1.0);
    EXPECT_EQ(dlg->m_volSlider.getPos(), 0);
    hear(300);
    EXPECT_EQ(lastHeard(), 16000);
    EXPECT_DOUBLE_EQ(desktop.volume(), 1.0);

    dlg->m_chkSound.click();  // sound off: silence, and the desktop says 0
    hear(300);
    EXPECT_EQ(lastHeard(), 0);
    EXPECT_DOUBLE_EQ(desktop.volume(), 0.0);

    desktop.setVolume(0.25);  // a level asked for turns the sound on again
    EXPECT_EQ(dlg->m_chkSound.getCheck(), BST_CHECKED);
    hear(300);
    EXPECT_NEAR(lastHeard(), 4000, 2);
    EXPECT_DOUBLE_EQ(desktop.volume(), 0.25);

    command(ID_VOLUME_DOWN);  // the menu's Down: 40 % of its own count, the slider left as it is
    hear(300);
    EXPECT_NEAR(lastHeard(), 6400, 2);
    EXPECT_DOUBLE_EQ(desktop.volume(), 0.4) << "the desktop shows what is heard";
    EXPECT_TRUE(prompt.texts().empty());
}

// The desktop seeks raw PCM while it plays, to the millisecond, and its position is the
// player's, between the ticks too; a pause keeps the position where the sound stopped, for the
// window's time and slider as for the desktop, without a tick or a question first.
TEST_F(RawPcmDesktopTest, TheDesktopSeeksToTheMillisecondAndAPauseKeepsWhereTheSoundStopped)
{
    CPlyraDesktop desktop(*dlg);
    fullLevel();
    open(pcm("ramp.pcm", 8000 * 10));
    EXPECT_EQ(desktop.track().lengthUs, 10000000) << "the length is known from the Open";
    EXPECT_FALSE(desktop.canSeek()) << "stopped, the window does not seek raw PCM either";
    command(IDC_PLAY);
    EXPECT_TRUE(desktop.canSeek());
    hear(1250);
    EXPECT_NEAR(desktop.positionUs(), 1250000, 2000);

    const std::uint64_t jumps = desktop.positionJumps();
    const std::size_t heardBefore = backend.record(Direction::playback).heardBytes.size();
    desktop.setPosition(4321000);
    EXPECT_EQ(desktop.positionJumps(), jumps + 1);
    EXPECT_NEAR(desktop.positionUs(), 4321000, 1000);
    hear(100);
    const auto bytes = backend.record(Direction::playback).heardBytes;
    ASSERT_GT(bytes.size(), heardBefore + 2);
    EXPECT_EQ(std::int16_t(bytes[heardBefore] | bytes[heardBefore + 1] << 8), ramp(34568))
        << "the sound does not go on from 4.321 s";

    hear(700);
    command(IDC_PAUSE);
    EXPECT_NEAR(dlg->m_elapsed, 5.121, 0.002);
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "5");
    EXPECT_EQ(dlg->m_posSlider.getPos(), 5);
    backend.advanceMs(1500);
    tick();
    tick();
    EXPECT_NEAR(desktop.positionUs(), 5121000, 2000);
    EXPECT_NEAR(dlg->m_elapsed, 5.121, 0.002);
    EXPECT_TRUE(desktop.canSeek()) << "held, it seeks as the window does";
    EXPECT_TRUE(prompt.texts().empty());
}

}  // namespace
