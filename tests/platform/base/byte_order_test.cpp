// PCM samples in their little-endian layouts: the sign of 24-bit samples, the unsigned centre
// of 8-bit ones, the ends of the range, and widths that have no layout.

#include "platform/base/byte_order.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using namespace platform::base;

// Each case is read, then its value is written into a fresh buffer, so the reader and the writer
// are checked against the table and not just against each other.
TEST(ByteOrder, SamplesReadAsSignedValuesAndWriteBackToTheSameBytes)
{
    struct Case {
        std::uint16_t bits;
        std::vector<unsigned char> bytes;
        std::int32_t value;
    };
    // Bytes stand lowest first. An 8-bit sample is its byte less 128, so 0x80 is 0; for 24 bits
    // {0x00, 0x00, 0x80} is 0x800000, whose top bit must be carried into the 32-bit result to give
    // -8388608.
    const Case cases[] = {
        {8, {0x00}, -128},
        {8, {0x80}, 0},
        {8, {0xFF}, 127},
        {16, {0x00, 0x80}, -32768},
        {16, {0xFF, 0x7F}, 32767},
        {16, {0xFE, 0xFF}, -2},
        {24, {0x00, 0x00, 0x80}, -8388608},
        {24, {0xFF, 0xFF, 0x7F}, 8388607},
        {24, {0xFF, 0xFF, 0xFF}, -1},
        {24, {0x00, 0x00, 0x40}, 4194304},
        {32, {0x00, 0x00, 0x00, 0x80}, INT32_MIN},
        {32, {0xFF, 0xFF, 0xFF, 0x7F}, INT32_MAX},
        {32, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getLeSample(c.bytes.data(), c.bits), c.value) << c.bits << " bits";
        // One spare byte, filled with 0xAA, stands behind the sample to show a write that runs too
        // far.
        std::vector<unsigned char> out(c.bytes.size() + 1, 0xAA);
        putLeSample(out.data(), c.bits, c.value);
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.end() - 1), c.bytes) << c.bits << " bits " << c.value;
        EXPECT_EQ(out.back(), 0xAA) << "wrote past the sample";
    }
}

TEST(ByteOrder, AWidthWithoutALayoutReadsZeroAndWritesNothing)
{
    // No byte is zero, so the zero read below can't come from the data.
    unsigned char bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(getLeSample(bytes, 12), 0);
    putLeSample(bytes, 12, 100);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 2);
}

}  // namespace
