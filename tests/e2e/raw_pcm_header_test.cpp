// A .pcm file that is a WAV file of another format than 16-bit PCM plays in its own format, as a
// WAV file does; one whose header cannot be read says "Format non support". Read as raw 16-bit
// samples in the fields' format, header and all, both were noise.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

#include <fstream>

namespace e2e {
namespace {

using RawPcmHeaderTest = ListeningTest;

TEST_F(RawPcmHeaderTest, APcmFileThatIsAWavOfAnotherFormatPlaysInThatFormat)
{
    struct Case {
        const char* name;
        const char* encoding;
        const char* bits;
    };
    for (const Case& c : {Case{"int24", "signed-integer", "24"}, Case{"float32", "floating-point", "32"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = file(std::string(c.name) + ".pcm");
        make({"sox", "-n", "-r", "44100", "-c", "2", "-b", c.bits, "-e", c.encoding, "-t", "wav", path, "synth", "4",
              "sine", "660", "vol", "0.5"});
        open(path);
        const std::size_t play = click(IDC_PLAY);
        EXPECT_TRUE(toneWithin(play, 660, 25, kFirstSoundWithin))
            << "not heard at its own pitch; the pitch heard is " << pitchBefore(heardSoFar());
        const std::size_t stop = click(IDC_CLOSE);
        EXPECT_TRUE(silenceWithin(stop, Millis{1500}));
    }
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();

    const std::string cut = file("cut.pcm");  // a fmt chunk cut short after its format tag
    std::ofstream(cut, std::ios::binary) << std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22)
                                         << std::string(16000, '\x40');
    open(cut);
    const std::size_t play = click(IDC_PLAY);
    const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(box.text, "Format non support");
    EXPECT_FALSE(soundWithin(play, Millis{300})) << "the header's bytes were played";
    session().dismiss(box);
}

}  // namespace
}  // namespace e2e
