/*
 * Tests the RIFF reading and writing functions against byte sequences built by hand, so that the
 * expected files do not depend on the code being tested. The write tests create chunks, fill them
 * and ascend, innermost chunk first, which settles the sizes in the headers, and then compare the
 * file on disk. The read tests descend into chunks from files or from memory. The helpers take the
 * size a header claims separately from its data, so the same few functions build sound, truncated
 * and contradictory input.
 */
#include "platform/mm/riff.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace platform::mm;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Lowest byte first, whatever the machine's own order: 20001 (0x4E21) becomes 21 4E 00 00.
void le32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void tag(Bytes& b, const char* t)
{
    // Takes exactly four characters, so shorter ids must be filled up with blanks, as in "fmt ".
    b.insert(b.end(), t, t + 4);
}

// A chunk: id, the size its header claims, then `data`.
void chunk(Bytes& b, const char* id, std::uint32_t claimedSize, const Bytes& data = {})
{
    tag(b, id);
    le32(b, claimedSize);
    // No pad byte is added after odd data; a caller who wants one puts it in.
    b.insert(b.end(), data.begin(), data.end());
}

Bytes readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // A file that cannot be opened gives an empty vector, which then fails the comparison in the
    // test.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/plyra-riff.XXXXXX";
        // ASSERT macros return from the function and so cannot stand in a constructor; this is why
        // the folder is made in SetUp.
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');

}  // namespace

TEST(Riff, FourccKeepsTheCharacterOrderOfTheFile)
{
    const unsigned char riff[] = {'R', 'I', 'F', 'F'};
    FOURCC v;
    std::memcpy(&v, riff, 4);
    EXPECT_EQ(FOURCC_RIFF, v);
    // The first character sits in the lowest byte: 'd' is 0x64, the last two digits.
    EXPECT_EQ(mmioFOURCC('d', 'a', 't', 'a'), 0x61746164u);
}

using RiffFile = TempDir;

// Writes a whole file with two chunks, checks the sizes the calls report, compares the bytes on
// disk and reads the file back.
TEST_F(RiffFile, CreatedChunksGetTheirSizesAndPadByteAtAscend)
{
    const fs::path p = dir / "t.wav";
    HMMIO h = mmioOpen(p, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    // For a RIFF chunk only the form type is given.
    riff.fccType = kWave;
    ASSERT_EQ(mmioCreateChunk(h, &riff, MMIO_CREATERIFF), 0u);
    // The data starts right after the 4-byte id and 4-byte size, so the form type counts as the
    // chunk's first four data bytes.
    EXPECT_EQ(riff.dwDataOffset, 8u);
    MMCKINFO sub{};
    sub.ckid = kFmt;
    sub.cksize = 4;
    ASSERT_EQ(mmioCreateChunk(h, &sub, 0), 0u);
    ASSERT_EQ(mmioWrite(h, "abcd", 4), 4);
    ASSERT_EQ(mmioAscend(h, &sub, 0), 0u);
    // The same structure is used again. The size left in it is only a claim, which the ascend
    // replaces with what was written.
    sub.ckid = kData;
    ASSERT_EQ(mmioCreateChunk(h, &sub, 0), 0u);
    // 12 bytes of RIFF header and form, 8 + 4 for the fmt chunk and 8 for this header make 32.
    EXPECT_EQ(sub.dwDataOffset, 32u);
    // More than the I/O buffer, and odd: the data spans flushes and gets a pad byte.
    std::vector<char> data(20001);
    // A changing pattern, so that bytes lost, doubled or shifted at a buffer boundary show in the
    // comparison.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_EQ(mmioWrite(h, data.data(), static_cast<std::int32_t>(data.size())), 20001);
    ASSERT_EQ(mmioAscend(h, &sub, 0), 0u);
    // The chunk's own size leaves the pad byte out, while the RIFF size below counts it: 20002
    // instead of 20001.
    EXPECT_EQ(sub.cksize, 20001u);
    ASSERT_EQ(mmioAscend(h, &riff, 0), 0u);
    // The form type, the fmt chunk with its header, the data header and the padded data: 20026 in
    // all.
    EXPECT_EQ(riff.cksize, 4u + 12u + 8u + 20002u);
    ASSERT_EQ(mmioClose(h), 0u);

    Bytes expect;
    chunk(expect, "RIFF", 4 + 12 + 8 + 20002);
    tag(expect, "WAVE");
    chunk(expect, "fmt ", 4, {'a', 'b', 'c', 'd'});
    chunk(expect, "data", 20001, Bytes(data.begin(), data.end()));
    // The pad byte has to be zero and is not part of the size in the data header.
    expect.push_back(0);
    EXPECT_EQ(readFile(p), expect);

    // And back through the reader.
    h = mmioOpen(p, MMIO_READ);
    ASSERT_NE(h, nullptr);
    MMCKINFO r{};
    r.fccType = kWave;
    ASSERT_EQ(mmioDescend(h, &r, nullptr, MMIO_FINDRIFF), 0u);
    MMCKINFO c{};
    c.ckid = kData;  // skips the fmt chunk
    ASSERT_EQ(mmioDescend(h, &c, &r, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(c.cksize, 20001u);
    std::vector<char> back(30000);
    // Reading is bounded by the file and not by the chunk, so a caller must keep to cksize itself.
    EXPECT_EQ(mmioRead(h, back.data(), 30000), 20002);  // the pad byte is part of the file
    EXPECT_EQ(std::memcmp(back.data(), data.data(), data.size()), 0);
    // At the end of the file a read gives 0, which is no error.
    EXPECT_EQ(mmioRead(h, back.data(), 10), 0);
    EXPECT_EQ(mmioClose(h), 0u);
}

TEST_F(RiffFile, OpenFailures)
{
    MMRESULT err = 0;
    // Creating makes the file but not the folder above it.
    EXPECT_EQ(mmioOpen(dir / "missing" / "f.wav", MMIO_CREATE | MMIO_WRITE, &err), nullptr);
    EXPECT_EQ(err, MMIOERR_FILENOTFOUND);
    EXPECT_EQ(mmioOpen(dir / "nothing.wav", MMIO_READ, &err), nullptr);
    EXPECT_EQ(err, MMIOERR_FILENOTFOUND);
    // A folder exists but cannot be read as a file, so it has a code of its own.
    EXPECT_EQ(mmioOpen(dir, MMIO_READ, &err), nullptr);
    EXPECT_EQ(err, MMIOERR_CANNOTOPEN);

    // An exclusive handle keeps others out, and is refused while another handle is open.
    HMMIO writer = mmioOpen(dir / "f.wav", MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE);
    ASSERT_NE(writer, nullptr);
    // The exclusion holds between two handles of the same process as well.
    EXPECT_EQ(mmioOpen(dir / "f.wav", MMIO_READ, &err), nullptr);
    EXPECT_EQ(err, MMIOERR_SHARINGVIOLATION);
    EXPECT_EQ(mmioWrite(writer, "x", 1), 1);
    // Closing ends the exclusion; the reader below could not open the file otherwise.
    mmioClose(writer);
    HMMIO reader = mmioOpen(dir / "f.wav", MMIO_READ);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(mmioOpen(dir / "f.wav", MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE, &err), nullptr);
    EXPECT_EQ(err, MMIOERR_SHARINGVIOLATION);
    // The refused create did not empty the file.
    char c = 0;
    // The byte written earlier is still there, so the sharing check comes before the file is
    // emptied.
    EXPECT_EQ(mmioRead(reader, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(mmioWrite(reader, "y", 1), -1);  // read-only handle
    mmioClose(reader);
}

TEST_F(RiffFile, NoWritePastTheLargestRiffFile)
{
    HMMIO h = mmioOpen(dir / "big", MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(mmioSeek(h, 0xFFFFFFF0ll, MMIO_SEEK_SET), 0xFFFFFFF0ll);
    // 0xFFFFFFF0 + 16 is 0x100000000, one more than 32 bits hold. The write is refused as a whole
    // and not shortened; 15 bytes end at 0xFFFFFFFF and fit.
    EXPECT_EQ(mmioWrite(h, "0123456789abcdef", 16), -1);
    EXPECT_EQ(mmioWrite(h, "0123456789abcde", 15), 15);
    mmioClose(h);
}

// A file that cannot grow past 20000 bytes stands for a full disk (writes fail short).
TEST_F(RiffFile, AFailedFlushLeavesAWholeFileWithTrueSizes)
{
    const fs::path p = dir / "full.wav";
    // The default action of this signal ends the process; with it ignored, the write past the
    // limit returns an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    HMMIO h = mmioOpen(p, MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    ASSERT_NE(h, nullptr);
    MMCKINFO riff{};
    riff.fccType = kWave;
    mmioCreateChunk(h, &riff, MMIO_CREATERIFF);
    MMCKINFO sub{};
    sub.ckid = kData;
    mmioCreateChunk(h, &sub, 0);
    std::vector<char> block(2000, 'a');
    int written = 0;
    // The writes go into a buffer, so the failure shows only at the flush that would pass the
    // limit: a third 8 KiB flush would end at 24576, beyond 20000.
    while (written < 100 && mmioWrite(h, block.data(), 2000) == 2000)
        ++written;
    EXPECT_LT(written, 100);
    // The failed write dropped the bytes that did not fit into a whole flush: the file ends at
    // the last complete flush (two 8 KiB buffers).
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), 16384);
    // Both ascends still succeed, because they change size fields that lie within the part already
    // on disk.
    EXPECT_EQ(mmioAscend(h, &sub, 0), 0u);
    EXPECT_EQ(mmioAscend(h, &riff, 0), 0u);
    EXPECT_EQ(mmioClose(h), 0u);
    // The limit holds for the whole process and would hit later tests.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);

    const Bytes file = readFile(p);
    ASSERT_EQ(file.size(), 16384u);
    Bytes head;
    // The sizes must fit the shortened file: 16384 less the 8-byte header for RIFF, and less the
    // 20 bytes before the sound data for the data chunk.
    chunk(head, "RIFF", 16384 - 8);
    tag(head, "WAVE");
    chunk(head, "data", 16384 - 20);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), head);
}

// Chunk navigation on hand-made bytes, through the memory view the reader shares with files.
struct DescendCase {
    const char* name;
    Bytes bytes;
    std::uint32_t flags;
    // A chunk id when searching for a chunk, a form type when searching for a RIFF.
    FOURCC wanted;
    bool withParent;  // descend into the first RIFF first
    MMRESULT result;
    // This and the offset are compared only when the result is 0; failing cases carry zeros here.
    std::uint32_t foundSize;
    // Where the chunk's data starts, counted from the beginning of the bytes.
    std::uint32_t foundOffset;
};

class RiffDescend : public ::testing::TestWithParam<DescendCase> {};

TEST_P(RiffDescend, FindsOrRefuses)
{
    const DescendCase& c = GetParam();
    HMMIO h = mmioOpenMemory(c.bytes.data(), c.bytes.size());
    ASSERT_NE(h, nullptr);
    MMCKINFO parent{};
    if (c.withParent) {
        // With no search flag the descend takes the first chunk as it comes, so the claimed size
        // of the parent reaches the search unchanged.
        ASSERT_EQ(mmioDescend(h, &parent, nullptr, 0), 0u);
    }
    MMCKINFO ck{};
    // The search key has a different field for each kind of search.
    if (c.flags == MMIO_FINDCHUNK)
        ck.ckid = c.wanted;
    else
        ck.fccType = c.wanted;
    EXPECT_EQ(mmioDescend(h, &ck, c.withParent ? &parent : nullptr, c.flags), c.result);
    if (c.result == 0) {
        EXPECT_EQ(ck.cksize, c.foundSize);
        EXPECT_EQ(ck.dwDataOffset, c.foundOffset);
    }
    mmioClose(h);
}

namespace {

// A negative claim means the true size, body plus the 4 bytes of form type. The parameter is 64
// bits wide so that 0 and 0xFFFFFFF0 can both be passed as claims.
Bytes riffOf(const char* form, const Bytes& body, std::int64_t claimed = -1)
{
    Bytes b;
    chunk(b, "RIFF", claimed >= 0 ? static_cast<std::uint32_t>(claimed) : static_cast<std::uint32_t>(body.size() + 4));
    tag(b, form);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Returns the chunk as a value, so that chunks can be nested inside riffOf and cat.
Bytes ck(const char* id, std::uint32_t claimed, Bytes data = {})
{
    Bytes b;
    chunk(b, id, claimed, data);
    return b;
}

// The offsets follow from adding up headers. In the odd-size case 12 + 8 + 3 + 1 pad byte puts the
// next header at 24 and its data at 32. In the nested case the inner RIFF covers 12 to 32 and is
// skipped whole, so the outer data chunk is found at 40 and not the inner one at 32.
std::vector<DescendCase> descendCases()
{
    // The size 0xFFFFFFFF plus its pad byte is 0 in 32 bits; a reader that let it wrap would land
    // on the data chunk right behind and report it as found. The parent that ends early claims 12
    // bytes, so it stops at 20, exactly where the data header begins.
    return {
        {"riff_found", riffOf("WAVE", ck("data", 2, {1, 2})), MMIO_FINDRIFF, kWave, false, 0, 14, 8},
        {"riff_of_other_form_skipped", cat({riffOf("AVI ", ck("junk", 1, {9, 0})), riffOf("WAVE", {})}), MMIO_FINDRIFF,
         kWave, false, 0, 4, 30},
        {"no_riff", ck("data", 4, {1, 2, 3, 4}), MMIO_FINDRIFF, kWave, false, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"empty_input", {}, MMIO_FINDRIFF, kWave, false, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"truncated_header", Bytes{'R', 'I', 'F', 'F', 4, 0}, MMIO_FINDRIFF, kWave, false, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"truncated_form_type", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A'}, MMIO_FINDRIFF, kWave, false,
         MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"odd_size_skips_pad", riffOf("WAVE", cat({ck("fmt ", 3, {1, 2, 3, 0}), ck("data", 0)})), MMIO_FINDCHUNK, kData,
         true, 0, 0, 32},
        {"zero_size_chunks", riffOf("WAVE", cat({ck("a   ", 0), ck("b   ", 0), ck("data", 0)})), MMIO_FINDCHUNK, kData,
         true, 0, 0, 36},
        {"size_beyond_the_file", riffOf("WAVE", cat({ck("fmt ", 0xFFFFFFFF), ck("data", 0)})), MMIO_FINDCHUNK, kData,
         true, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"parent_ends_before_the_chunk", cat({riffOf("WAVE", ck("fmt ", 0), 12), ck("data", 0)}), MMIO_FINDCHUNK, kData,
         true, MMIOERR_CHUNKNOTFOUND, 0, 0},
        {"parent_of_size_zero", riffOf("WAVE", ck("data", 0), 0), MMIO_FINDCHUNK, kData, true, MMIOERR_CHUNKNOTFOUND, 0,
         0},
        {"parent_larger_than_the_file", riffOf("WAVE", ck("data", 2, {5, 6}), 0xFFFFFFF0), MMIO_FINDCHUNK, kData, true,
         0, 2, 20},
        {"nested_riff_is_a_chunk_of_its_parent", riffOf("WAVE", cat({riffOf("WAVE", ck("data", 0)), ck("data", 0)})),
         MMIO_FINDCHUNK, kData, true, 0, 0, 40},
        {"chunk_header_cut_inside_parent", cat({riffOf("WAVE", {}, 100), Bytes{'d', 'a', 't'}}), MMIO_FINDCHUNK, kData,
         true, MMIOERR_CHUNKNOTFOUND, 0, 0},
    };
}

}  // namespace

// The case name becomes part of the test name, so it may hold only letters, digits and underscores
// and must be unique.
INSTANTIATE_TEST_SUITE_P(Cases, RiffDescend, ::testing::ValuesIn(descendCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RiffAscend, ReadChunkMustLieWithinTheFile)
{
    // fmt claims 40 bytes; the file holds 20 of them.
    Bytes b = riffOf("WAVE", ck("fmt ", 40, Bytes(20, 1)));
    HMMIO h = mmioOpenMemory(b.data(), b.size());
    MMCKINFO riff{};
    riff.fccType = kWave;
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    MMCKINFO fmt{};
    fmt.ckid = kFmt;
    // The descend accepts the chunk although its claimed size is too large; the lie shows only
    // when the chunk is left.
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), 0u);
    char buf[18];
    EXPECT_EQ(mmioRead(h, buf, 18), 18);
    // The chunk would end at 20 + 40 = 60, but the file has 40 bytes.
    EXPECT_EQ(mmioAscend(h, &fmt, 0), MMIOERR_CANNOTSEEK);
    mmioClose(h);

    // A final odd chunk whose pad byte is missing ascends to the end of the file.
    Bytes odd = riffOf("WAVE", ck("fmt ", 3, {1, 2, 3}));
    // The riff and fmt structures still hold the type and id from the first half and serve as
    // search keys again.
    h = mmioOpenMemory(odd.data(), odd.size());
    ASSERT_EQ(mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF), 0u);
    ASSERT_EQ(mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(mmioAscend(h, &fmt, 0), 0u);
    // The data ends at 23 and is rounded up to 24, one past the 23 bytes present, so the position
    // may lie beyond the end by the missing pad byte.
    EXPECT_EQ(mmioSeek(h, 0, MMIO_SEEK_CUR), static_cast<std::int64_t>(odd.size()) + 1);
    // A read from there finds nothing and gives 0, as at an ordinary end of file.
    EXPECT_EQ(mmioRead(h, buf, 1), 0);
    mmioClose(h);
}
