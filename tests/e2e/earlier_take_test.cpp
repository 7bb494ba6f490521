// No take is lost: a second take keeps the first beside it under the time it was made, and the
// first, opened later through the file dialog as the .pcm file it is, is heard at the pitch it
// was recorded at (its own header's rate, not the format fields').

#include "tests/e2e/listening_fixture.h"
#include "tests/e2e/take_fixture.h"
#include "tests/support/eventually.h"

#include "shell/resource.h"

#include <filesystem>
#include <regex>

namespace e2e {
namespace {

// The takes kept beside `newest` ("<file>rec.pcm"): "<file>rec-YYYYMMDD-HHMMSS.pcm".
std::vector<std::string> keptBeside(const std::string& newest)
{
    const std::filesystem::path at(newest);
    const std::string stem = at.filename().string().substr(0, at.filename().string().size() - 4);  // "….pcmrec"
    const std::regex keptName(std::regex_replace(stem, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              R"(-\d{8}-\d{6}\.pcm)");
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(at.parent_path()))
        if (std::regex_match(entry.path().filename().string(), keptName)) kept.push_back(entry.path().string());
    return kept;
}

class EarlierTakeTest : public ListeningTest {
protected:
    // Rec, until the file at `path` is a new take of `seconds`, then Stop. `keptBefore` takes
    // were kept beside it before this one.
    void take(const std::string& path, double seconds, std::size_t keptBefore)
    {
        const bool takeBefore = std::filesystem::exists(path);
        session().clickControl(IDC_REC);
        // With a take there before, the new one has the name once the old one was moved.
        if (takeBefore) {
            ASSERT_TRUE(testsupport::eventually([&] { return keptBeside(path).size() > keptBefore; }, Millis{10000},
                                                Millis{20}))
                << "the previous take was not kept";
        }
        const auto wanted = kHeaderBytes + static_cast<std::uintmax_t>(seconds * kBytesPerSecond);
        ASSERT_TRUE(testsupport::eventually([&] { return sizeOf(path) >= wanted; }, Millis{10000}, Millis{20}))
            << "the take has " << sizeOf(path) << " bytes";
        session().clickControl(IDC_REC);  // Stop
    }
};

TEST_F(EarlierTakeTest, ASecondTakeKeepsTheFirstWhichPlaysAtItsOwnRate)
{
    // A file opened first puts the takes beside it: "<file>rec.pcm".
    const std::string opened = rawTone("tone", 1);
    open(opened);
    const std::string newest = opened + "rec.pcm";
    ASSERT_NO_FATAL_FAILURE(take(newest, 2.0, 0));
    session().clickControl(IDC_REC);  // "Play": the take plays back
    session().clickControl(IDC_REC);  // "Stop.": back at "Rec"
    ASSERT_NO_FATAL_FAILURE(take(newest, 1.0, 0));

    // Both are on disk: the newest under the name, the first, whole, under the time it was made.
    const std::vector<std::string> kept = keptBeside(newest);
    ASSERT_EQ(kept.size(), 1u) << "no kept take beside " << newest;
    const std::string first = readFile(kept.front());
    ASSERT_GT(first.size(), kHeaderBytes + 2 * kBytesPerSecond);
    EXPECT_EQ(le32At(first, 4), first.size() - 8) << "the kept take was not finished";
    EXPECT_GE(sizeOf(newest), kHeaderBytes + kBytesPerSecond);
    EXPECT_LT(sizeOf(newest), first.size());

    // The next Open takes the finished take without a dialog; the one after asks, and the first
    // take is chosen there. Its header says 22050 Hz mono: the fields' 8 kHz would make the
    // input's 440 Hz a 160 Hz tone.
    session().clickControl(IDC_OPEN);
    open(kept.front());
    const std::size_t play = click(IDC_PLAY);
    const auto heard = toneWithin(play, kInputHz, 25, kFirstSoundWithin);
    EXPECT_TRUE(heard) << "the first take is not heard at " << kInputHz << " Hz; the pitch heard is "
                       << pitchBefore(heardSoFar());
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

// With a re-timed result current (raw sound of a higher pitch than the input's), the Open after
// a take opens the take, and Play plays it at the input's pitch, not the result again.
TEST_F(EarlierTakeTest, TheOpenAfterATakeOpensItWithAReTimedResultCurrent)
{
    constexpr double kResultHz = 1000;
    const std::string raw = file("high.pcm");
    make({"sox", "-n", "-r", "8000", "-c", "1", "-b", "16", "-e", "signed-integer", "-t", "raw", raw, "synth", "3",
          "sine", std::to_string(int(kResultHz)), "vol", "0.5"});
    open(raw);
    const std::size_t retimed = click(IDC_SPEED_UP);
    ASSERT_TRUE(toneWithin(retimed, kResultHz, 40, kFirstSoundWithin)) << "the re-timed result was not heard";
    ASSERT_NO_FATAL_FAILURE(session().waitForTraced("speed change done: "));
    session().clickControl(IDC_CLOSE);

    ASSERT_NO_FATAL_FAILURE(take(raw + "rec.pcm", 1.5, 0));
    session().clickControl(IDC_OPEN);  // the take, without a dialog
    const std::size_t play = click(IDC_PLAY);
    const auto heard = toneWithin(play, kInputHz, 25, kFirstSoundWithin);
    EXPECT_TRUE(heard) << "the take is not heard at " << kInputHz << " Hz; the pitch heard is "
                       << pitchBefore(heardSoFar());
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
    session().clickControl(IDC_CLOSE);
}

}  // namespace
}  // namespace e2e
