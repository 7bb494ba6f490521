// SI re-times a medium from where its sound is at the press, not from where the last one-second
// tick found it. The fixture is silence with short beeps at known times: where the press was is
// read from the beeps heard before it, and the result's first beep must come where the next beep
// after the press belongs, 1.33 times as far from the result's start as it was from the press.

#include "tests/e2e/listening_fixture.h"
#include "tests/e2e/take_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/file_bytes.h"

#include "shell/resource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace e2e {
namespace {

constexpr int kRateHz = 44100;
constexpr double kSeconds = 8.0;
constexpr double kBeepS = 0.03;
const std::vector<double> kBeeps{1.0, 1.7, 2.9, 3.6, 5.0, 6.2};  // irregular: no gap is another's

void put16(std::ofstream& out, std::uint32_t v)
{
    out.put(char(v & 0xFF)).put(char(v >> 8 & 0xFF));
}
void put32(std::ofstream& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF), put16(out, v >> 16);
}

// A 44.1 kHz mono 16-bit WAV file of silence with a 1 kHz beep at each of kBeeps.
void writeBeeps(const std::string& path)
{
    std::vector<std::int16_t> samples(std::size_t(kSeconds * kRateHz), 0);
    for (const double at : kBeeps)
        for (std::size_t i = 0; i < std::size_t(kBeepS * kRateHz); ++i)
            samples[std::size_t(at * kRateHz) + i] =
                std::int16_t(16000 * std::sin(2 * M_PI * 1000.0 * double(i) / kRateHz));
    std::ofstream out(path, std::ios::binary);
    const auto bytes = std::uint32_t(samples.size() * 2);
    out << "RIFF";
    put32(out, 36 + bytes);
    out << "WAVEfmt ";
    put32(out, 16);
    put16(out, 1), put16(out, 1), put32(out, kRateHz), put32(out, kRateHz * 2), put16(out, 2), put16(out, 16);
    out << "data";
    put32(out, bytes);
    for (const std::int16_t s : samples)
        put16(out, std::uint16_t(s));
}

using SpeedStartTest = ListeningTest;

TEST_F(SpeedStartTest, SpeedUpStartsWhereTheSoundIsAtThePress)
{
    const std::string path = file("beeps.wav");
    writeBeeps(path);
    open(path);
    const std::size_t play = click(IDC_PLAY);
    // The first beep heard is the one at 1 s: the timeline of what is heard from there.
    const auto first = soundWithin(play, kFirstSoundWithin);
    ASSERT_TRUE(first) << "the first beep was not heard" << session().trace();
    // Press between the beeps at 2.9 s and 3.6 s, which no tick is bound to.
    listenUntil(*first + samplesIn(Millis{2250}));
    const std::size_t press = click(IDC_SPEED_UP);
    const double pressedAt = 1.0 + millisOf(press - *first) / 1000.0;
    const double next = *std::find_if(kBeeps.begin(), kBeeps.end(), [&](double b) { return b > pressedAt; });

    const std::string result = path + "x2.pcm";
    const double expectedBytes = (kSeconds - pressedAt) * 1.33 * kRateHz * 2;
    ASSERT_TRUE(testsupport::eventually([&] { return double(sizeOf(result)) >= 0.98 * expectedBytes; }, Millis{15000},
                                        Millis{20}))
        << "the result has " << sizeOf(result) << " bytes";
    const testsupport::Bytes bytes = testsupport::readBytes(result);
    std::size_t onset = 0;
    while (onset + 1 < bytes.size() && std::abs(std::int16_t(bytes[onset] | bytes[onset + 1] << 8)) < 3000)
        onset += 2;
    ASSERT_LT(onset + 1, bytes.size()) << "no beep in the result";
    const double firstBeep = double(onset / 2) / kRateHz;
    EXPECT_NEAR(firstBeep, (next - pressedAt) * 1.33, 0.08)
        << "pressed at " << pressedAt << " s: the result does not start there";
    EXPECT_EQ(session().tracedBoxes(), std::vector<TracedBox>{}) << session().trace();
}

}  // namespace
}  // namespace e2e
