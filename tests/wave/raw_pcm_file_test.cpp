// Raw 16-bit PCM files as the speed change reads and writes them.

#include "wave/RawPcmFile.h"

#include "wave_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace wavetest;

TEST(RawPcmFile, SamplesAreLittleEndianAndALastOddByteIsNoSample)
{
    TempDir dir;
    // 0x1234 has two different bytes, so a swapped order would show: it must be stored as 34 12.
    // The extremes pin the sign bit, with -32768 stored as 00 80.
    const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 0x1234};
    std::string error;
    ASSERT_TRUE(WritePcm16File((dir / "a.pcm").string(), samples, error)) << error;
    const Bytes bytes = readBytes(dir / "a.pcm");
    EXPECT_EQ(bytes, (Bytes{0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12}));

    Bytes odd = bytes;
    // Thirteen bytes now hold six whole samples and half of a seventh; the read must succeed and
    // drop the half.
    odd.push_back(0x55);
    writeBytes(dir / "odd.pcm", odd);
    std::vector<std::int16_t> read;
    ASSERT_TRUE(ReadPcm16File((dir / "odd.pcm").string(), read, error)) << error;
    EXPECT_EQ(read, samples);
}

TEST(RawPcmFile, AFileThatCannotBeOpenedIsNamedWithTheReason)
{
    TempDir dir;
    const std::string missing = (dir / "missing.pcm").string();
    // The 7 is a marker: a failed read must leave the caller's samples untouched.
    std::vector<std::int16_t> samples = {7};
    std::string error;
    EXPECT_FALSE(ReadPcm16File(missing, samples, error));
    EXPECT_EQ(error, "'" + missing + "': No such file or directory");
    EXPECT_EQ(samples, std::vector<std::int16_t>{7});

    // Writing does not create the parent folder. `error` still holds the read's message here, so
    // the match also proves it is replaced, not appended to.
    const std::string noFolder = (dir / "no-such-folder" / "out.pcm").string();
    EXPECT_FALSE(WritePcm16File(noFolder, samples, error));
    EXPECT_EQ(error, "'" + noFolder + "': No such file or directory");
}

TEST(RawPcmFile, TheRetimedSoundGoesBesideItsSource)
{
    EXPECT_EQ(StretchedPath("/music/song.wav"), "/music/song.wavx2.pcm");
}

}  // namespace
