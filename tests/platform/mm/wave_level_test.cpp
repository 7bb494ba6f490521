// The wave device's output level: the sample scaling for each layout, and a stream on the
// virtual backend that hears its queued bytes at the level while the headers keep theirs.

#include "wave_test_support.h"

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"
#include "platform/mm/wave_level.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace wave_test;
using platform::audio::Direction;
using platform::audio::ScopedBackend;
using platform::audio::VirtualBackend;

// Half of a 16-bit channel level, where 0xFFFF is full.
constexpr std::uint32_t kHalf = 0x8000;
// Puts one level in both channel words: 0x8000 becomes 0x80008000.
constexpr std::uint32_t kBoth(std::uint32_t word)
{
    return word | (word << 16);
}

// Restores the full level whatever a test leaves, so the other wave tests hear bytes as queued.
class WaveLevelTest : public ::testing::Test {
protected:
    // Runs even when an assertion has ended the test early. The level belongs to the device and
    // not to a handle, so closing a stream would not restore it.
    ~WaveLevelTest() override { waveOutSetVolume(WAVE_MAPPER, 0xFFFFFFFFu); }
};

// Sample bytes are little-endian. The volume holds the left level in its low word and the right
// one in its high word.
struct ScaleCase {
    const char* name;
    std::uint16_t bits;
    std::uint16_t channels;
    std::uint32_t volume;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
};

// Calls the scaling directly, without a device. In the 8-bit half case 0xFF is 127 above the
// middle and becomes 63 above it, 0xBF. In the 16-bit one 0x8001 is -32767 and becomes -16383,
// 0xC001, because the fraction is cut toward zero.
TEST_F(WaveLevelTest, SamplesOfEveryLayoutAreScaledPerChannel)
{
    const ScaleCase cases[] = {
        {"8-bit silence stays silence at any level", 8, 1, 0, {0x80, 0xFF, 0x00}, {0x80, 0x80, 0x80}},
        {"8-bit half, around 0x80", 8, 1, kBoth(kHalf), {0xFF, 0x00, 0x80}, {0xBF, 0x40, 0x80}},
        {"16-bit full is unchanged", 16, 1, 0xFFFFFFFFu, {0x34, 0x12, 0x00, 0x80}, {0x34, 0x12, 0x00, 0x80}},
        {"16-bit half, negatives toward zero", 16, 1, kBoth(kHalf), {0x00, 0x40, 0x01, 0x80}, {0x00, 0x20, 0x01, 0xC0}},
        {"16-bit stereo: low word left, high word right",
         16,
         2,
         0xFFFF0000u,
         {0x00, 0x40, 0x00, 0x40},
         {0x00, 0x00, 0x00, 0x40}},
        {"24-bit half of the most negative", 24, 1, kBoth(kHalf), {0x00, 0x00, 0x80}, {0x00, 0x00, 0xC0}},
        {"32-bit half", 32, 1, kBoth(kHalf), {0x00, 0x00, 0x00, 0x40}, {0x00, 0x00, 0x00, 0x20}},
    };
    for (const ScaleCase& c : cases) {
        // The 0x55 filler occurs in none of the expected results, so a byte that was not written
        // shows up.
        std::vector<std::uint8_t> out(c.in.size(), 0x55);
        platform::mm::detail::applyVolume(c.in.data(), out.data(), c.in.size(), c.bits, c.channels, c.volume);
        EXPECT_EQ(out, c.out) << c.name;
    }
}

// Id 0 and the mapper share one level: it is set through the first and read back through the
// second, with both words intact.
TEST_F(WaveLevelTest, OnlyTheOneDeviceHasALevel)
{
    std::uint32_t volume = 0;
    EXPECT_EQ(waveOutSetVolume(3, 0), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetVolume(3, &volume), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetVolume(WAVE_MAPPER, nullptr), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveOutSetVolume(0, 0x12345678u), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutGetVolume(WAVE_MAPPER, &volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, 0x12345678u);
}

// The level is set before the open, and the backend's record of what was heard is compared with
// the bytes queued.
TEST_F(WaveLevelTest, AStreamIsHeardAtTheLevelAndItsHeaderKeepsItsBytes)
{
    VirtualBackend backend;
    backend.setBufferFrames(800);
    // Declared after the backend, so it is removed before the backend is destroyed.
    ScopedBackend use{backend};
    const WAVEFORMATEX format = pcm(8000, 1, 16);
    ASSERT_EQ(waveOutSetVolume(WAVE_MAPPER, kBoth(kHalf)), MMSYSERR_NOERROR);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {}), MMSYSERR_NOERROR);

    std::vector<char> block(800);
    for (std::size_t i = 0; i < block.size(); i += 2) {
        block[i] = 0;
        block[i + 1] = 0x40;  // 0x4000 in every sample
    }
    // A copy to compare with afterwards, since scaling in place would spoil the caller's block.
    const std::vector<char> queued = block;
    WAVEHDR hdr = header(block);
    ASSERT_TRUE(prepareAndHandOver(h, std::span(&hdr, 1)));
    // 800 bytes are 400 frames and fit the 800-frame buffer, so this delay means the whole header
    // has been written.
    ASSERT_TRUE(eventually([&] { return backend.record(Direction::playback).delayFrames == 400; }));
    backend.advanceFrames(400);
    ASSERT_TRUE(eventually([&] { return flagsOf(hdr) & WHDR_DONE; }));

    const std::vector<std::uint8_t> heard = backend.record(Direction::playback).heardBytes;
    ASSERT_EQ(heard.size(), block.size());
    // Joins two little-endian bytes to a sample: 0x4000 at half level is 0x2000.
    for (std::size_t i = 0; i < heard.size(); i += 2)
        ASSERT_EQ(heard[i] | (heard[i + 1] << 8), 0x2000) << "sample " << i / 2;
    EXPECT_EQ(block, queued) << "the header's own bytes were changed";
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

}  // namespace
