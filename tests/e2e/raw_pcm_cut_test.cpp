// A raw PCM file that another program cuts short while it plays: the sound ends where the file
// now ends, as at its end, with one box that says so, and the program goes on.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

#include <filesystem>

namespace e2e {
namespace {

using RawPcmCutTest = ListeningTest;

TEST_F(RawPcmCutTest, AFileCutShortWhileItPlaysEndsThereWithOneBox)
{
    const std::string path = rawTone("tone", 8);  // 8 kHz mono 16-bit: 16000 bytes a second
    open(path);
    ASSERT_TRUE(soundWithin(click(IDC_PLAY), kFirstSoundWithin)) << "no sound after Play" << session().trace();
    listenFor(Millis{1000});
    // To half a second: behind what was played already, so the next chunk finds nothing.
    std::filesystem::resize_file(path, 8000);
    const std::size_t cutAt = heardSoFar();
    EXPECT_TRUE(silenceWithin(cutAt, Millis{2500}, Millis{500})) << "still heard after the cut";
    const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(box.text, "'tone.pcm' ended early: the file was cut short while it played.");
    session().dismiss(box);
    EXPECT_TRUE(session().isRunning()) << session().trace();
    // The window is stopped, as after the end, and plays what the file holds now.
    const std::size_t playAgain = click(IDC_PLAY);
    EXPECT_TRUE(soundWithin(playAgain, kFirstSoundWithin)) << "Play after the cut plays nothing";
    EXPECT_TRUE(silenceWithin(playAgain, Millis{3000}, Millis{500})) << "the half second did not end";
    EXPECT_TRUE(session().isRunning());
    EXPECT_EQ(session().tracedBoxes().size(), 1u) << session().trace();
}

}  // namespace
}  // namespace e2e
