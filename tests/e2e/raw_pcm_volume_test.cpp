// Raw PCM plays at the level of the volume slider: the sound box is ticked from the start, and
// the slider at its bottom silences it while it plays.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

namespace e2e {
namespace {

using RawPcmVolumeTest = ListeningTest;

TEST_F(RawPcmVolumeTest, TheVolumeSliderAtItsBottomSilencesRawPcm)
{
    open(rawTone("tone", 6));  // 1 channel, 16 bits, 8 kHz: the fields as they start
    ASSERT_TRUE(soundWithin(click(IDC_PLAY), kFirstSoundWithin)) << "no sound after Play" << session().trace();
    // Clicks at the bottom of the groove page the thumb down to the bottom.
    const platform::ui::Rect groove = layout().windowRectOf(IDC_VOLUME_SLIDER);
    const std::size_t from = heardSoFar();
    for (int i = 0; i < 8; ++i)
        session().clickWindowPoint({(groove.left + groove.right) / 2, groove.bottom - 3});
    EXPECT_TRUE(silenceWithin(from, Millis{2500}, Millis{600})) << "the slider at its bottom is not silent";
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

}  // namespace
}  // namespace e2e
