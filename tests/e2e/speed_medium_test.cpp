// SI and SD on the media people have, as a user meets them in the real program: an MP3 re-timed
// from the point reached is heard at once at its own pitch and lasts 1.33 times what was left;
// an OGG, a film's sound and a 24-bit WAV file play re-timed; a film without sound is told once;
// C while a long medium is decoded stops it all and leaves no file.

#include "tests/e2e/listening_fixture.h"

#include "shell/resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <regex>
#include <thread>

namespace e2e {
namespace {

constexpr double kSamePitchHz = 10;

class SpeedMediumTest : public ListeningTest {
protected:
    // Waits until the program's trace holds `text` anywhere; fails the test when it does not.
    void waitForText(const std::string& text, Millis within = Millis{20000})
    {
        if (!eventually([&] { return session().trace().find(text) != std::string::npos; }, within, Millis{5}))
            ADD_FAILURE() << "not traced in time: " << text << "\n" << session().trace();
    }

    // The point the speed change started from, as the program traced it.
    double tracedStart()
    {
        std::smatch m;
        const std::string trace = session().trace();
        static const std::regex line("speed change of .* from ([0-9.]+) s by");
        if (!std::regex_search(trace, m, line)) return -1.0;
        return std::stod(m[1].str());
    }

    // Nothing in the fixture's folder that the speed change wrote (its result or a temporary file).
    bool nothingWrittenBeside(const std::string& medium)
    {
        const std::string name = std::filesystem::path(medium).filename().string();
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(medium).parent_path()))
            if (entry.path().filename().string().find(name + "x2.pcm") != std::string::npos) return false;
        return true;
    }

    std::string tone(const std::string& name, int seconds, int hz, int channels, int rateHz)
    {
        const std::string wav = file(name + ".wav");
        make({"sox", "-n", "-r", std::to_string(rateHz), "-c", std::to_string(channels), "-b", "16", wav, "synth",
              std::to_string(seconds), "sine", std::to_string(hz), "vol", "0.5"});
        return wav;
    }
};

TEST_F(SpeedMediumTest, SpeedUpFiveSecondsIntoAnMp3IsHeardAtOnceAtItsPitchAndLastsLonger)
{
    const std::string mp3 = file("tone.mp3");
    make({"lame", "--quiet", tone("tone", 30, 440, 2, 44100), mp3});
    open(mp3);
    waitForText("media: opened " + mp3 + ": ");
    click(IDC_PLAY);
    ASSERT_TRUE(soundWithin(heardSoFar(), kFirstSoundWithin)) << session().trace();
    listenFor(Millis{5200});
    click(IDC_PAUSE);  // so that what is heard after SI is the result
    ASSERT_TRUE(silenceWithin(heardSoFar(), Millis{2000}, Millis{300}));
    const std::size_t pressed = click(IDC_SPEED_UP);
    const std::optional<std::size_t> heard = toneWithin(pressed, 440, kSamePitchHz, Millis{1000});
    ASSERT_TRUE(heard) << "the result is not heard at 440 Hz within 1 s; the pitch heard is "
                       << pitchBefore(heardSoFar()) << "\n"
                       << session().trace();
    std::cout << "first sound of the result " << millisOf(*heard - pressed) << " ms after SI\n";
    waitForText("speed change done: ");
    const double from = tracedStart();
    EXPECT_NEAR(from, 5.0, 1.0) << session().trace();
    const double seconds = double(std::filesystem::file_size(mp3 + "x2.pcm")) / (44100.0 * 2 * 2);
    EXPECT_NEAR(seconds, 1.33 * (30.0 - from), 0.15);
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
    session().clickControl(IDC_CLOSE);
}

struct Medium {
    const char* name;
    const char* file;
    int command;
    double hz;
};

class SpeedMediumKinds : public SpeedMediumTest, public ::testing::WithParamInterface<Medium> {};

TEST_P(SpeedMediumKinds, PlayReTimedAtTheirPitch)
{
    const Medium& m = GetParam();
    const std::string path = file(m.file);
    const std::string kind = std::filesystem::path(path).extension().string();
    if (kind == ".ogg") {
        make({"sox", "-n", "-r", "48000", "-c", "2", path, "synth", "4", "sine", "660", "vol", "0.5"});
    } else if (kind == ".mp4") {
        make({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
              "testsrc=duration=4:size=320x240:rate=25", "-f", "lavfi", "-i", "sine=frequency=880:duration=4", "-c:v",
              "mpeg4", "-c:a", "aac", "-shortest", path});
    } else {
        make({"sox", "-n", "-r", "44100", "-c", "1", "-b", "24", path, "synth", "4", "sine", "500", "vol", "0.5"});
    }
    open(path);
    waitForText("media: opened " + path + ": ");
    const std::size_t pressed = click(m.command);
    const std::optional<std::size_t> heard = toneWithin(pressed, m.hz, kSamePitchHz, kFirstSoundWithin);
    EXPECT_TRUE(heard) << "not heard at " << m.hz << " Hz; the pitch heard is " << pitchBefore(heardSoFar()) << "\n"
                       << session().trace();
    waitForText("speed change done: ");
    EXPECT_TRUE(std::filesystem::exists(path + "x2.pcm"));
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
    session().clickControl(IDC_CLOSE);
}

INSTANTIATE_TEST_SUITE_P(Media, SpeedMediumKinds,
                         ::testing::Values(Medium{"slow_down_an_ogg", "tone.ogg", IDC_SLOW_DOWN, 660},
                                           Medium{"slow_down_a_film", "film.mp4", IDC_SLOW_DOWN, 880},
                                           Medium{"speed_up_a_24_bit_wav", "deep.wav", IDC_SPEED_UP, 500}),
                         [](const ::testing::TestParamInfo<Medium>& info) { return std::string(info.param.name); });

// A film without sound is refused when it opens, in one box; SI after it finds nothing to
// re-time and says nothing more.
TEST_F(SpeedMediumTest, AFilmWithoutSoundSaysSoInOneBoxAndLeavesNothing)
{
    const std::string film = file("silent.mp4");
    make({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
          "testsrc=duration=3:size=320x240:rate=25", "-c:v", "mpeg4", film});
    open(film);
    const MessageBoxSeen box = session().waitForMessageBox(kAppTitle);
    EXPECT_EQ(box.text.rfind("'silent.mp4' ", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("no sound"), std::string::npos) << box.text;
    session().dismiss(box);
    session().clickControl(IDC_SPEED_UP);
    session().clickControl(IDC_SLOW_DOWN);
    listenFor(Millis{500});
    EXPECT_EQ(session().tracedBoxes().size(), 1u) << session().trace();
    EXPECT_EQ(session().trace().find("speed change"), std::string::npos) << session().trace();
    EXPECT_TRUE(nothingWrittenBeside(film));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(SpeedMediumTest, CWhileAnHourIsDecodedStopsTheSoundAndLeavesNoFile)
{
    const std::string mp3 = file("hour.mp3");
    make({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
          "sine=frequency=440:duration=3600:sample_rate=22050", "-ac", "1", "-b:a", "16k", mp3});
    open(mp3);
    waitForText("media: opened " + mp3 + ": ");
    const std::size_t pressed = click(IDC_SPEED_UP);
    ASSERT_TRUE(toneWithin(pressed, 440, kSamePitchHz, kFirstSoundWithin)) << session().trace();
    session().clickControl(IDC_CLOSE);
    waitForText("speed change cancelled; its output is removed");
    EXPECT_EQ(session().trace().find("speed change done"), std::string::npos) << "it ran to its end before C";
    EXPECT_TRUE(silenceWithin(heardSoFar(), Millis{1000}, Millis{500})) << "the result plays on after C";
    EXPECT_TRUE(nothingWrittenBeside(mp3));
    EXPECT_TRUE(session().isRunning());
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

}  // namespace
}  // namespace e2e
