// The wave model: raw load, the RIFF WAVE form, Serialize, copies, the sample buffer, and the
// failures a file or a caller can cause.

#include "wave_test_util.h"

#include "wave/Wave.h"
#include "wave/WaveArchive.h"
#include "wave/WaveBuffer.h"

#include "platform/mm/file_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>

namespace {

using namespace wavetest;
using platform::mm::FileError;
namespace fs = std::filesystem;

// The fields up to `channels` go into a raw load and the last two are what must come out. The
// sample count is the file size halved and rounded down, whatever the bits and channels say: 16001
// bytes give 8000, and 10 bytes at 8 bits give 5.
struct RawCase {
    const char* name;
    std::size_t fileBytes;
    int rateKHz, bits, channels;
    std::uint32_t samples;
    std::uint32_t samplesPerSec;
};

class RawLoad : public ::testing::TestWithParam<RawCase> {};

// Load builds the format from the three raw members, so they are set before the call. The test
// then checks the whole format record, and after it the samples against the file's own bytes.
TEST_P(RawLoad, TakesTwoByteSamplesAndOnlyTheRateChannelsAndBitsOfTheFields)
{
    const RawCase& c = GetParam();
    TempDir dir;
    const Bytes file = pattern(c.fileBytes);
    writeBytes(dir / "a.pcm", file);

    CWave wave;
    wave.m_rateKHz = c.rateKHz;
    wave.m_bitsPerSample = c.bits;
    wave.m_numChannels = c.channels;
    // Set before the load, to show that Load leaves the name alone.
    wave.m_name = "kept";
    wave.Load((dir / "a.pcm").string());

    const platform::mm::WAVEFORMATEX f = wave.GetFormat();
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.nSamplesPerSec, c.samplesPerSec);
    // The same number is expected for each case: the 8 kHz, 22 kHz and two-channel cases all give
    // 16000.
    EXPECT_EQ(f.nAvgBytesPerSec, 16000u) << "whatever the rate, channels and bits";
    EXPECT_EQ(f.nBlockAlign, 2) << "whatever the channels and bits";
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    EXPECT_EQ(f.cbSize, 0);
    ASSERT_EQ(wave.GetNumSamples(), c.samples);
    EXPECT_EQ(wave.GetNumBytes(), c.samples * 2);
    EXPECT_NE(wave.GetData(), nullptr) << "an empty file still gives a block";
    // The range ends at the last whole sample, so for the 16001-byte file the final byte is left
    // out of the comparison.
    EXPECT_EQ(bytesOf(wave), Bytes(file.begin(), file.begin() + c.samples * 2));
    EXPECT_EQ(wave.m_name, "kept");
}

// The lambda makes each case's name the suffix of its test's name, so the names must be unique and
// hold only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Files, RawLoad,
                         ::testing::Values(RawCase{"Empty", 0, 8, 16, 1, 0, 8000},
                                           RawCase{"OddByteIgnored", 16001, 8, 16, 1, 8000, 8000},
                                           RawCase{"Rate22", 4000, 22, 16, 1, 2000, 22000},
                                           RawCase{"TwoChannels", 4000, 44, 16, 2, 2000, 44000},
                                           RawCase{"EightBits", 10, 11, 8, 1, 5, 11000}),
                         [](const auto& info) { return info.param.name; });

// The 44-byte header, field by field.
Bytes riffHeader(std::uint32_t dataBytes, const platform::mm::WAVEFORMATEX& f)
{
    // Builds the expected header from the format record without calling the wave code, so the
    // writer is compared with something other than itself.
    Bytes b;
    // The length leaves out the terminating zero, so "RIFF" adds exactly 4 bytes and "WAVEfmt " 8.
    auto text = [&](const char* t) { b.insert(b.end(), t, t + std::char_traits<char>::length(t)); };
    // Appends the low `bytes` bytes of v, lowest first, whatever the host's own byte order: 2036
    // (0x7F4) in 4 bytes becomes F4 07 00 00.
    auto le = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    text("RIFF");
    // The RIFF size counts everything after its own field: "WAVE" (4), the fmt chunk (8 + 16) and
    // the data chunk's head (8) make 36, plus the samples. 2000 data bytes give 2036.
    le(dataBytes + 36, 4);
    text("WAVEfmt ");
    // The fmt chunk's length: the six fields below take 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. cbSize
    // is not written.
    le(16, 4);
    le(f.wFormatTag, 2);
    le(f.nChannels, 2);
    le(f.nSamplesPerSec, 4);
    le(f.nAvgBytesPerSec, 4);
    le(f.nBlockAlign, 2);
    le(f.wBitsPerSample, 2);
    text("data");
    le(dataBytes, 4);
    return b;
}

// The header is checked twice: as a whole against riffHeader, then field by field at fixed offsets
// against plain numbers, so a mistake in riffHeader cannot pass unseen. 44 header bytes and 2000
// of samples make 2044.
TEST(WaveRiff, ThousandSamplesGiveA2044ByteFileWithTheHeaderByteForByte)
{
    TempDir dir;
    const Bytes samples = pattern(2000, 3);
    const CWave wave = waveOf(samples);
    wave.Save((dir / "w.wav").string());

    const Bytes file = readBytes(dir / "w.wav");
    ASSERT_EQ(file.size(), 2044u);
    const Bytes expected = riffHeader(2000, wave.GetFormat());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 44), expected);
    EXPECT_EQ(file[4] | file[5] << 8 | file[6] << 16 | file[7] << 24, 2036);
    EXPECT_EQ(file[40] | file[41] << 8 | file[42] << 16 | file[43] << 24, 2000);
    // Two of the field's four bytes are enough here, since 8000 is below 65536. The same goes for
    // the 16000 and 22000 read below.
    EXPECT_EQ(file[24] | file[25] << 8, 8000) << "samples per second";
    EXPECT_EQ(file[28] | file[29] << 8, 16000) << "bytes per second";
    EXPECT_EQ(Bytes(file.begin() + 44, file.end()), samples);

    // A raw load's record goes out as it is, 16000 bytes per second at 22 kHz stereo included;
    // saving again truncates the old file.
    writeBytes(dir / "r.pcm", pattern(7, 1));
    CWave raw;
    raw.m_rateKHz = 22;
    raw.m_bitsPerSample = 16;
    raw.m_numChannels = 2;
    raw.Load((dir / "r.pcm").string());
    raw.Save((dir / "w.wav").string());
    const Bytes again = readBytes(dir / "w.wav");
    // 7 raw bytes hold 3 whole samples, so 44 + 6 bytes are written. Had the earlier 2044-byte
    // file not been truncated, its tail would still be there.
    ASSERT_EQ(again.size(), 50u);
    EXPECT_EQ(Bytes(again.begin(), again.begin() + 44), riffHeader(6, raw.GetFormat()));
    EXPECT_EQ(again[24] | again[25] << 8, 22000);
    EXPECT_EQ(again[28] | again[29] << 8, 16000);
    EXPECT_EQ(again[22], 2);
    // The low byte of the block alignment, still 2 although the byte at offset 22 says two
    // channels.
    EXPECT_EQ(again[32], 2);
}

// Storing writes the RIFF form, but loading takes the whole stream as raw samples. The 44 header
// bytes therefore come back as 22 samples of two bytes in front of the real ones: 1000 become
// 1022.
TEST(WaveSerialize, StoringAndLoadingBackGives22MoreSamples)
{
    TempDir dir;
    const Bytes samples = pattern(2000, 4);
    CWave stored = waveOf(samples);
    {
        // The inner block ends the archive and closes its file before the same path is opened for
        // reading.
        CBinaryFile file((dir / "s.bin").string(), CBinaryFile::Mode::create);
        CWaveArchive archive(file, CWaveArchive::Mode::store);
        stored.Serialize(archive);
        file.Close();
    }
    CWave loaded;
    // The stored header is not read as a format on the way back, so the raw members are set as for
    // any raw load.
    loaded.m_rateKHz = 8;
    loaded.m_bitsPerSample = 16;
    loaded.m_numChannels = 1;
    CBinaryFile file((dir / "s.bin").string(), CBinaryFile::Mode::read);
    CWaveArchive archive(file, CWaveArchive::Mode::load);
    loaded.Serialize(archive);
    ASSERT_EQ(loaded.GetNumSamples(), stored.GetNumSamples() + 22);
    const Bytes back = bytesOf(loaded);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 44), riffHeader(2000, stored.GetFormat()));
    EXPECT_EQ(Bytes(back.begin() + 44, back.end()), samples);
}

TEST(WaveCopy, TakesFormatAndSamplesButKeepsItsOwnRawMembersAndName)
{
    CWave source = waveOf(pattern(100, 5));
    source.SetFormat(2, 11025, 8);  // block alignment 2, an empty block
    auto* block = new std::uint8_t[100];
    // The temporary pattern lives until the end of this statement, long enough for the copy out of
    // it.
    std::copy_n(pattern(100, 5).begin(), 100, block);
    // With `false` the wave takes the block over, so the test never deletes it. 50 samples at a
    // block alignment of 2 cover its 100 bytes.
    source.SetData(block, 50, false);
    source.m_rateKHz = 11;
    source.m_bitsPerSample = 8;
    source.m_numChannels = 2;
    source.m_name = "source.pcm";

    auto sameFormat = [](const CWave& a, const CWave& b) {
        const auto fa = a.GetFormat(), fb = b.GetFormat();
        return std::memcmp(&fa, &fb, sizeof fa) == 0;
    };

    const CWave constructed(source);
    EXPECT_TRUE(sameFormat(constructed, source));
    EXPECT_EQ(bytesOf(constructed), bytesOf(source));
    // `source` is not const, so this is the writable GetData, which gives a wave its own block
    // when a copy shares it. Read through std::as_const, a wave and its copy can show the same
    // address, as the mapped copy further down does.
    EXPECT_NE(constructed.GetData(), source.GetData()) << "a block of its own";
    EXPECT_EQ(constructed.m_rateKHz, 0);
    EXPECT_EQ(constructed.m_name, "");

    CWave assigned;
    // Each value differs from the source's (8 against 11, 16 against 8, 1 against 2), so one
    // carried over by the assignment would show.
    assigned.m_rateKHz = 8;
    assigned.m_bitsPerSample = 16;
    assigned.m_numChannels = 1;
    assigned.m_name = "mine.pcm";
    assigned = source;
    EXPECT_TRUE(sameFormat(assigned, source));
    EXPECT_EQ(bytesOf(assigned), bytesOf(source));
    EXPECT_EQ(assigned.m_rateKHz, 8);
    EXPECT_EQ(assigned.m_bitsPerSample, 16);
    EXPECT_EQ(assigned.m_numChannels, 1);
    EXPECT_EQ(assigned.m_name, "mine.pcm");
    // Flipping all bits changes the byte whatever it was, so the next check fails if the two waves
    // still share a block.
    source.GetData()[0] ^= 0xFF;
    EXPECT_NE(assigned.GetData()[0], source.GetData()[0]);

    const std::uint8_t* before = assigned.GetData();
    // The reference hides the self-assignment from compilers that warn about a plain `assigned =
    // assigned`.
    CWave& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetData(), before) << "assigning a wave to itself changes nothing";
    EXPECT_EQ(assigned.GetNumSamples(), 50u);

    // A new wave has no block and copies as one.
    CWave empty;
    assigned = empty;
    EXPECT_EQ(assigned.GetData(), nullptr);
    EXPECT_EQ(assigned.GetNumSamples(), 0u);
    EXPECT_EQ(assigned.GetFormat().nBlockAlign, 0);
}

TEST(WaveBuffer, CopyKeepsTheBlockSizeAndZeroesWhatTheSourceDoesNotCover)
{
    const Bytes ten = pattern(20, 6);
    const Bytes four = pattern(8, 7);

    CWaveBuffer small;
    small.Allocate(4, 2);
    // 20 bytes are offered to a block of 8: only the first four samples go in, and the count stays
    // 4.
    small.Copy(ten.data(), 10, 2);
    ASSERT_EQ(small.GetNumSamples(), 4u);
    EXPECT_EQ(Bytes(small.GetData(), small.GetData() + 8), Bytes(ten.begin(), ten.begin() + 8));

    CWaveBuffer large;
    large.Allocate(10, 2);
    // Filled with a value other than zero first, so the zeroes expected after the 8 copied bytes
    // can only come from Copy.
    std::fill_n(large.GetData(), 20, 0xAA);
    large.Copy(four.data(), 4, 2);
    ASSERT_EQ(large.GetNumSamples(), 10u);
    Bytes expected = four;
    expected.resize(20, 0);
    EXPECT_EQ(Bytes(large.GetData(), large.GetData() + 20), expected);

    // Without a block, Copy allocates one of the source's count.
    CWaveBuffer fresh;
    fresh.Copy(four.data(), 4, 2);
    EXPECT_EQ(fresh.GetNumSamples(), 4u);
    EXPECT_EQ(Bytes(fresh.GetData(), fresh.GetData() + 8), four);

    // A sample size larger than the block's own stays inside the block.
    CWaveBuffer narrow;
    narrow.Allocate(4, 1);
    // The source describes 4 × 4 = 16 bytes but the block has 4 × 1 = 4. The limit has to be taken
    // in bytes, because the two sample counts are equal.
    narrow.Copy(ten.data(), 4, 4);
    EXPECT_EQ(Bytes(narrow.GetData(), narrow.GetData() + 4), Bytes(ten.begin(), ten.begin() + 4));
}

TEST(WaveSetData, AfterSetFormatTheCopyFlagCopiesNothingAndAdoptionTakesTheBlock)
{
    CWave wave = waveOf(pattern(64));
    wave.SetFormat(1, 8000, 16);
    EXPECT_NE(wave.GetData(), nullptr);
    // The format change drops the 64 bytes held before. What stays is a block that is not null but
    // has no samples.
    EXPECT_EQ(wave.GetNumSamples(), 0u);
    EXPECT_EQ(wave.GetFormat().nAvgBytesPerSec, 16000u);
    EXPECT_EQ(wave.GetFormat().nBlockAlign, 2);

    Bytes samples = pattern(20, 8);
    // Copying fills the block the wave already has and never enlarges it. After SetFormat, samples
    // therefore have to come in by adoption, as with `false` below.
    wave.SetData(samples.data(), 10, true);
    EXPECT_EQ(wave.GetNumSamples(), 0u) << "a block of 0 samples takes nothing";

    auto* block = new std::uint8_t[20];
    std::copy(samples.begin(), samples.end(), block);
    wave.SetData(block, 10, false);
    EXPECT_EQ(wave.GetData(), block);
    EXPECT_EQ(wave.GetNumSamples(), 10u);
    EXPECT_EQ(wave.GetNumBytes(), 20u);

    // The source is a temporary that is gone after this statement. The wave keeps only the bytes,
    // written over those in the adopted block.
    wave.SetData(pattern(20, 9).data(), 10, true);
    EXPECT_EQ(wave.GetData(), block) << "copying keeps the block";
    EXPECT_EQ(bytesOf(wave), pattern(20, 9));

    // Fewer than 8 bits give a block alignment of 0: no block that could describe samples.
    wave.SetFormat(1, 8000, 4);
    EXPECT_EQ(wave.GetFormat().nBlockAlign, 0);
    EXPECT_EQ(wave.GetData(), nullptr);
}

// Failures a file causes: each raises a FileError naming the path in a readable sentence.
TEST(WaveFiles, FailuresRaiseAFileErrorWithAReadableText)
{
    TempDir dir;
    const std::string missing = (dir / "a.pcm").string();
    CWave wave = waveOf(pattern(8));

    // The calls are stored and run later in the loop. Their lambdas capture by reference, so the
    // directory, the path and the wave must outlive the table.
    struct Case {
        const char* what;
        std::function<void()> call;
        FileError::Cause cause;
        std::string text;
    };
    fs::create_directory(dir / "folder");
    // This 4-byte file serves two cases: as a path component that is not a folder, and as the file
    // that ends too early.
    writeBytes(dir / "plain", pattern(4));
    // The full-disk case relies on /dev/full, a Linux device on which every write fails for lack
    // of space.
    const std::vector<Case> cases = {
        {"missing file", [&] { wave.Load(missing); }, FileError::Cause::not_found, "'" + missing + "' was not found."},
        {"folder", [&] { wave.Load((dir / "folder").string()); }, FileError::Cause::access_denied,
         "Access to '" + (dir / "folder").string() + "' was denied."},
        {"file as folder", [&] { wave.Load((dir / "plain" / "x").string()); }, FileError::Cause::bad_path,
         "'" + (dir / "plain" / "x").string() + "' is not a valid file name."},
        {"empty path", [&] { wave.Load(""); }, FileError::Cause::bad_path, "'' is not a valid file name."},
        {"missing folder", [&] { wave.Save((dir / "no" / "w.wav").string()); }, FileError::Cause::not_found,
         "'" + (dir / "no" / "w.wav").string() + "' was not found."},
        {"full disk", [&] { wave.Save("/dev/full"); }, FileError::Cause::disk_full,
         "There is not enough space on the disk for '/dev/full'."},
        {"file ends early",
         [&] {
             // The raw load takes the whole length from the current position on.
             CBinaryFile file((dir / "plain").string(), CBinaryFile::Mode::read);
             // Reading 2 of the 4 bytes moves the position, so ReadRaw asks for 4 bytes where only
             // 2 are left.
             std::uint8_t first[2];
             file.Read(first, 2);
             wave.ReadRaw(file);
         },
         FileError::Cause::end_of_file,
         "An attempt was made to read past the end of '" + (dir / "plain").string() + "'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.call();
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no FileError";
        } catch (const FileError& e) {
            EXPECT_EQ(e.cause(), c.cause);
            EXPECT_STREQ(e.what(), c.text.c_str());
            EXPECT_NE(std::string(e.what()).find(e.path()), std::string::npos);
        }
    }
    // One wave goes through all the cases, so a single check at the end covers every failed load.
    EXPECT_EQ(bytesOf(wave), pattern(8)) << "a failed load leaves the wave as it was";
}

// Load maps the file: one of any length loads at once, its samples read from the file where
// they are used. The raw read into a block of the heap (Serialize) still refuses 4 GiB.
TEST(WaveFiles, AFileOf4GiBLoadsMappedAndTheHeapReadRefusesIt)
{
    TempDir dir;
    const fs::path big = dir / "big.pcm";
    writeBytes(big, {});
    // One byte more than 4 GiB, so the length is odd and the whole samples end exactly at 4 GiB.
    fs::resize_file(big, 0x100000001ull);  // sparse: no disk space is used
    {
        // Opened for both reading and writing, because an output stream alone would truncate the
        // file to nothing.
        std::fstream f(big, std::ios::binary | std::ios::in | std::ios::out);
        // The position of the last whole sample, two bytes before 4 GiB. The byte after it stays
        // the odd one.
        f.seekp(0x100000000ll - 2);
        f.put(char(0x34)).put(char(0x12));
    }
    CWave wave = waveOf(pattern(8));
    wave.m_rateKHz = 8;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = 1;
    wave.Load(big.string());
    // 2^31 samples of two bytes make 2^32 bytes, a count that would come out as 0 in 32 bits.
    EXPECT_EQ(wave.GetNumSamples(), 0x80000000ull);  // the odd last byte is no sample
    EXPECT_EQ(wave.GetNumBytes(), 0x100000000ull);
    EXPECT_EQ(wave.GetFormat().nSamplesPerSec, 8000u);
    // Read through std::as_const so that the wave is not asked for a writable block. The copy
    // below must show this same address.
    const std::uint8_t* samples = std::as_const(wave).GetData();
    // The part of the file never written reads as zeroes.
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[0xFFFFFFFEull], 0x34);
    EXPECT_EQ(samples[0xFFFFFFFFull], 0x12);
    // A copy shares the mapping, as it shares any block.
    const CWave copy(wave);
    EXPECT_EQ(std::as_const(copy).GetData(), samples);
    std::uint8_t last[4] = {};
    // Four bytes are asked for two bytes before the end, so only two are delivered and the count
    // says so.
    EXPECT_EQ(wave.ReadBytes(0xFFFFFFFEull, last, sizeof last), 2u) << "read to the block's end, no further";
    EXPECT_EQ(last[0], 0x34);
    EXPECT_EQ(last[1], 0x12);

    CWave heap = waveOf(pattern(8));
    // The members are valid, which leaves the size as the only reason for the refusal.
    heap.m_rateKHz = 8;
    heap.m_bitsPerSample = 16;
    heap.m_numChannels = 1;
    CBinaryFile file(big.string(), CBinaryFile::Mode::read);
    try {
        heap.ReadRaw(file);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.cause(), FileError::Cause::too_large);
        EXPECT_EQ(std::string(e.what()), "'" + big.string() + "' is too large.");
    }
    EXPECT_EQ(heap.GetNumSamples(), 4u);
}

// A file still being written: the wave follows it as it grows, within what it reserved.
TEST(WaveFiles, AGrowingFileIsFollowedWithinTheReserve)
{
    TempDir dir;
    const fs::path path = dir / "growing.pcm";
    writeBytes(path, pattern(6));
    CWave wave;
    wave.m_rateKHz = 8;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = 1;
    // The second argument is the reserve in bytes. The file's 6 bytes give 3 samples for now.
    wave.Load(path.string(), 64);
    EXPECT_EQ(wave.GetNumSamples(), 3u);
    {
        // The stream's scope ends before Refresh, so all 100 appended bytes are in the file by
        // then.
        std::ofstream more(path, std::ios::binary | std::ios::app);
        const std::vector<std::uint8_t> rest = pattern(100);
        more.write(reinterpret_cast<const char*>(rest.data()), std::streamsize(rest.size()));
    }
    // The file now has 106 bytes, but the wave follows it only up to 64, which are 32 samples.
    EXPECT_EQ(wave.Refresh(), 32u);  // the reserve's 64 bytes
    // Offset 6 is the first byte that was not there at the load.
    EXPECT_EQ(std::as_const(wave).GetData()[6], pattern(100)[0]);
}

// What a caller can get wrong is refused with a clear exception, changing nothing.
TEST(WavePreconditions, AreRefusedWithoutTouchingMemory)
{
    CWaveBuffer buffer;
    buffer.Allocate(3, 2);
    std::uint8_t* held = buffer.GetData();
    EXPECT_THROW(buffer.Allocate(3, 0), std::invalid_argument);
    EXPECT_THROW(buffer.Allocate(3, -2), std::invalid_argument);
    // 0x80000000 samples of 2 bytes are exactly 2^32 bytes, too many for a block.
    EXPECT_THROW(buffer.Allocate(0x80000000u, 2), std::length_error);
    auto* block = new std::uint8_t[4];
    // Ownership passes only when Attach succeeds. After the exception the block has to be deleted
    // here.
    EXPECT_THROW(buffer.Attach(block, 2, 0), std::invalid_argument);
    delete[] block;  // refused: still the caller's
    EXPECT_THROW(buffer.Attach(nullptr, 2, 2), std::invalid_argument);
    EXPECT_THROW(buffer.Copy(nullptr, 3, 2), std::invalid_argument);
    EXPECT_THROW(buffer.Copy(held, 3, 0), std::invalid_argument);
    EXPECT_EQ(buffer.GetData(), held);
    EXPECT_EQ(buffer.GetNumSamples(), 3u);
    // The buffer already owns this block, so attaching it again must not free it first.
    buffer.Attach(held, 3, 2);
    EXPECT_EQ(buffer.GetData(), held) << "attaching the held block keeps it";

    CWave wave = waveOf(pattern(8));
    Bytes some = pattern(8);
    EXPECT_THROW(wave.SetData(nullptr, 4, true), std::invalid_argument);
    // These bytes belong to the vector. Had the refused call adopted them, they would be freed
    // twice.
    EXPECT_THROW(wave.SetData(some.data(), 0, false), std::invalid_argument);
    // Never given a format, this wave has a block alignment of 0 and so no sample size to copy by.
    CWave noFormat;
    EXPECT_THROW(noFormat.SetData(some.data(), 4, true), std::invalid_argument);
    EXPECT_EQ(bytesOf(wave), pattern(8));

    // An empty wave is not written: Save creates no file.
    TempDir dir;
    EXPECT_THROW(noFormat.Save((dir / "e.wav").string()), std::invalid_argument);
    EXPECT_FALSE(fs::exists(dir / "e.wav"));
    CWave emptyBlock;
    emptyBlock.SetFormat(1, 8000, 16);
    // Created only after the check above that Save left no file at this path. Both refused writes
    // below go to this one file.
    CBinaryFile file((dir / "e.wav").string(), CBinaryFile::Mode::create);
    EXPECT_THROW(emptyBlock.WriteRiff(file), std::invalid_argument);

    // Sizes that do not fit the header's 32-bit fields write nothing. The block is smaller than
    // the count says: nothing reads it, the sizes are refused first.
    CWave huge;
    huge.SetFormat(1, 8000, 16);
    // 0x7FFFFFF0 samples are 0xFFFFFFE0 bytes, which still fit 32 bits. The RIFF size adds 36 and
    // gives 0x100000004, which does not.
    huge.SetData(new std::uint8_t[16], 0x7FFFFFF0u, false);
    EXPECT_EQ(huge.GetNumBytes(), 0xFFFFFFE0u);
    try {
        huge.WriteRiff(file);
        ADD_FAILURE() << "no FileError";
    } catch (const FileError& e) {
        EXPECT_EQ(e.cause(), FileError::Cause::too_large);
    }
    // Closed before the size is read, so nothing can still be waiting in a buffer. A length of 0
    // then shows that neither refused write put out even part of a header.
    file.Close();
    EXPECT_EQ(fs::file_size(dir / "e.wav"), 0u);
}

}  // namespace
