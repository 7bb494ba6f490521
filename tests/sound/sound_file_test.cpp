/*
 * Checks CSoundFile in both directions: what it writes is compared with RIFF/WAVE bytes built by
 * hand, and hand-built or sox-made files are given to it to read. The constructor's second
 * argument picks the direction: a format opens the path for writing, nullptr for reading. The
 * constructor also does the opening and header work, so each test looks at IsReady first and then
 * moves data through write and readAll. The fixture's prompt records the messages shown, which
 * separates failures that tell the user something from silent ones.
 */
#include "sound/SoundFile.h"
#include "tests/support/command.h"

#include "sound_test_util.h"

#include "platform/ui/prompt.h"
#include "platform/ui/recording_prompt.h"

#include <cstring>
#include <memory>

using namespace soundtest;

namespace {

class SoundFileTest : public TempDirTest {
protected:
    platform::ui::RecordingPrompt prompt;

    std::string path(const char* name = "rec.pcm") const { return (dir / name).string(); }

    // Byte i is i * step + 1 modulo 256, so step 3 gives 1, 4, 7 and so on. A 2000-byte block is
    // not a multiple of 256, so with an odd step a lost or swapped block shows up in a comparison.
    Bytes samples(std::size_t n, int step = 3) const
    {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<unsigned char>(i * step + 1);
        return b;
    }
};

// Takes the bytes by value because CBuffer is given a writable pointer; the copy lives until Write
// has returned.
bool write(CSoundFile& f, Bytes bytes)
{
    CBuffer b(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return f.Write(&b);
}

// Reads everything the file still gives, in reads of `step` bytes.
Bytes readAll(CSoundFile& f, std::int32_t step = 2000)
{
    Bytes all;
    Bytes block(static_cast<std::size_t>(step));
    // A fresh CBuffer for each round, since Read lowers m_length to the number of bytes it
    // delivered. The loop ends at the first failed read, which must also leave the length at 0.
    for (;;) {
        CBuffer b(block.data(), step);
        if (!f.Read(&b)) {
            EXPECT_EQ(b.m_length, 0);
            break;
        }
        all.insert(all.end(), block.begin(), block.begin() + b.m_length);
    }
    return all;
}

}  // namespace

TEST_F(SoundFileTest, WrittenFileHasTheRecordingLayoutAndReadsBack)
{
    CSoundBase defaults;
    const Bytes data = samples(4001);  // odd: a pad byte follows
    {
        CSoundFile writer(path(), defaults.GetFormat());
        ASSERT_TRUE(writer.IsReady());
        EXPECT_EQ(writer.GetMode(), CSoundFile::SF_WRITE);
        EXPECT_TRUE(write(writer, Bytes(data.begin(), data.begin() + 2000)));
        EXPECT_TRUE(write(writer, Bytes(data.begin() + 2000, data.end())));
        // An empty buffer is a successful write that adds nothing: the expected bytes below have
        // no trace of it.
        CBuffer none(nullptr, 0);
        EXPECT_TRUE(writer.Write(&none));
        CBuffer notRead(nullptr, 0);
        EXPECT_FALSE(writer.Read(&notRead));
        EXPECT_TRUE(writer.Close());
        EXPECT_FALSE(write(writer, data));  // closed
    }

    Bytes expect;
    tag(expect, "RIFF");
    // 38 is 4 for "WAVE", 26 for the fmt chunk with its header and 8 for the data header. With
    // 4001 bytes of sound and the pad byte the RIFF size is 4040, while the data size below leaves
    // the pad out.
    le32(expect, 38 + 4001 + 1);
    tag(expect, "WAVE");
    tag(expect, "fmt ");
    le32(expect, 18);
    expect = expect + pcmFormat16(1, 22050, 16);
    // The extra size, 0, which brings the format record from 16 to 18 bytes.
    le16(expect, 0);
    tag(expect, "data");
    le32(expect, 4001);
    ASSERT_EQ(expect.size(), 46u);
    expect = expect + data;
    expect.push_back(0);
    EXPECT_EQ(readBytes(path()), expect);

    CSoundFile reader(path(), nullptr);
    ASSERT_TRUE(reader.IsReady());
    EXPECT_EQ(reader.GetMode(), CSoundFile::SF_READ);
    EXPECT_EQ(std::memcmp(reader.GetFormat(), defaults.GetFormat(), sizeof(WAVEFORMATEX)), 0);
    EXPECT_FALSE(write(reader, data));
    // Reads of 1500 bytes don't line up with the writes of 2000 and 2001: they return 1500, 1500
    // and 1002.
    Bytes back = readAll(reader, 1500);
    ASSERT_EQ(back.size(), 4002u);  // the pad byte is the last byte of the file
    back.pop_back();
    EXPECT_EQ(back, data);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(SoundFileTest, WhileWritingTheFileOnDiskIsAlwaysAValidRiffWaveFile)
{
    CSoundBase defaults;
    CSoundFile writer(path(), defaults.GetFormat());
    ASSERT_TRUE(writer.IsReady());
    const Bytes empty = readBytes(path());  // the header is on disk before any sound
    ASSERT_EQ(empty.size(), 46u);
    // In the 46-byte header the RIFF size is at offset 4 and the data size at offset 42.
    EXPECT_EQ(getLe32(empty, 4), 38u);
    EXPECT_EQ(getLe32(empty, 42), 0u);

    Bytes written;
    for (int i = 0; i < 10; ++i) {
        const Bytes block = samples(2000, i + 1);
        ASSERT_TRUE(write(writer, block));
        written = written + block;
        // Whatever reached the disk so far is described by the sizes, and reads back whole.
        const Bytes onDisk = readBytes(path());
        ASSERT_GE(onDisk.size(), 46u);
        // The file may lag behind what was written, because the writer buffers. So n comes from
        // the disk, and only that much of the written data is compared.
        const auto n = static_cast<std::uint32_t>(onDisk.size() - 46);
        EXPECT_EQ(getLe32(onDisk, 4), 38u + n);
        EXPECT_EQ(getLe32(onDisk, 42), n);
        EXPECT_EQ(Bytes(onDisk.begin() + 46, onDisk.end()), Bytes(written.begin(), written.begin() + n));
    }
    EXPECT_GT(readBytes(path()).size(), 46u + 16000u);  // at least two I/O buffers were flushed
    writer.Close();
    const Bytes closed = readBytes(path());
    EXPECT_EQ(getLe32(closed, 4), 38u + 20000u);
    EXPECT_EQ(getLe32(closed, 42), 20000u);
    // 20000 is even, so no pad byte follows the sound.
    EXPECT_EQ(closed, Bytes(closed.begin(), closed.begin() + 46) + written);
}

TEST_F(SoundFileTest, ATakeThatWasNeverFinishedReadsToTheEndOfTheFile)
{
    // The sizes a writer that died before its first size update leaves: RIFF 0, data 18.
    const Bytes data = samples(5000);
    Bytes file;
    tag(file, "RIFF");
    le32(file, 0);
    tag(file, "WAVE");
    tag(file, "fmt ");
    le32(file, 18);
    file = file + pcmFormat16(1, 22050, 16);
    le16(file, 0);
    tag(file, "data");
    le32(file, 18);
    writeBytes(path(), file + data);

    CSoundFile reader(path(), nullptr);
    ASSERT_TRUE(reader.IsReady());
    EXPECT_EQ(reader.GetRate(), 22050u);
    // All 5000 bytes come back although the data chunk claims 18: the reader goes by the end of
    // the file, not by the stored size.
    EXPECT_EQ(readAll(reader), data);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(SoundFileTest, AnExistingFileIsReplaced)
{
    // Longer than the new recording, so anything left of the old file would show in the size.
    writeBytes(path(), samples(50000));
    CSoundBase defaults;
    {
        CSoundFile writer(path(), defaults.GetFormat());
        ASSERT_TRUE(write(writer, samples(2000)));
    }
    // 46 + 2000. The writer was never closed explicitly; leaving its scope finished the file.
    EXPECT_EQ(readBytes(path()).size(), 2046u);
}

TEST_F(SoundFileTest, FormatChunksOfOtherLengths)
{
    const Bytes data = samples(100);
    // 16 bytes (as most tools write it): the extra size stays 0.
    writeBytes(path("a.wav"), riffWave(chunk("fmt ", pcmFormat16(2, 8000, 16)) + chunk("data", data)));
    {
        CSoundFile f(path("a.wav"), nullptr);
        ASSERT_TRUE(f.IsReady());
        EXPECT_EQ(f.GetChannels(), 2);
        EXPECT_EQ(f.GetRate(), 8000u);
        EXPECT_EQ(f.GetFormat()->nBlockAlign, 4);
        EXPECT_EQ(f.GetFormat()->cbSize, 0);
        EXPECT_EQ(readAll(f), data);
    }
    // 22 bytes: the first 18 are the record, the rest is skipped.
    Bytes longer = pcmFormat16(1, 11025, 8);
    // An extra size of 4 and then 4 bytes: 16 + 2 + 4 = 22. Getting the data back intact shows
    // that the reader skipped those four to reach the next chunk.
    le16(longer, 4);
    longer = longer + Bytes{9, 9, 9, 9};
    writeBytes(path("b.wav"), riffWave(chunk("fmt ", longer) + chunk("data", data)));
    {
        CSoundFile f(path("b.wav"), nullptr);
        ASSERT_TRUE(f.IsReady());
        EXPECT_EQ(f.GetRate(), 11025u);
        EXPECT_EQ(f.GetBits(), 8);
        EXPECT_EQ(f.GetFormat()->cbSize, 4);
        EXPECT_EQ(readAll(f), data);
    }
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(SoundFileTest, AFileWrittenBySoxOpens)
{
    ASSERT_TRUE(testsupport::runCommand({"sox", "-q", "-n", "-r", "16000", "-c", "1", "-b", "16", path("sox.wav"),
                                         "synth", "0.1", "sine", "300"})
                    .ok());
    CSoundFile f(path("sox.wav"), nullptr);
    ASSERT_TRUE(f.IsReady());
    EXPECT_EQ(f.GetRate(), 16000u);
    EXPECT_EQ(f.GetChannels(), 1);
    EXPECT_EQ(f.GetBits(), 16);
    // 0.1 s at 16000 samples per second and 2 bytes each.
    EXPECT_EQ(readAll(f).size(), 3200u);
}

// One malformed file: name becomes the test's suffix, bytes is the whole file, and text is the
// exact message expected.
struct ReadingErrorCase {
    const char* name;
    Bytes bytes;
    const char* text;
};

class SoundFileReadingError : public SoundFileTest, public ::testing::WithParamInterface<ReadingErrorCase> {};

TEST_P(SoundFileReadingError, ShowsItsTextOnceAndFails)
{
    writeBytes(path(), GetParam().bytes);
    CSoundFile f(path(), nullptr);
    EXPECT_FALSE(f.IsReady());
    EXPECT_EQ(f.GetMode(), CSoundFile::SF_NONE);
    CBuffer b(100, true);
    // Reading after the failed open must fail quietly: the single message counted below is the one
    // from the constructor.
    EXPECT_FALSE(f.Read(&b));
    const auto shown = prompt.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, GetParam().text);
    EXPECT_EQ(shown[0].caption, platform::ui::appTitle());
    EXPECT_EQ(shown[0].style, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);
}

namespace {

std::vector<ReadingErrorCase> readingErrors()
{
    const Bytes fmt = pcmFormat16(1, 22050, 16);
    // Claims 18 bytes but the file ends after 10, so the format record itself can't be read in
    // full.
    Bytes fmtClaiming18 = chunk("fmt ", 18, Bytes(fmt.begin(), fmt.begin() + 10));
    // Claims 40 bytes and has 20. The 18-byte record can be read, but the end of the chunk lies
    // beyond the file, so the failure comes one step later, on leaving the chunk.
    Bytes fmtClaiming40 = chunk("fmt ", 40, fmt + Bytes(4, 0));
    Bytes notRiff(64, 'x');
    // A well-formed RIFF header whose form is not "WAVE".
    Bytes otherForm = chunk("RIFF", Bytes{'A', 'V', 'I', ' '});
    return {
        {"not_riff", notRiff, "Error descending into file"},
        {"riff_of_another_form", otherForm, "Error descending into file"},
        {"empty_file", Bytes{}, "Error descending into file"},
        {"no_fmt_chunk", riffWave(chunk("data", Bytes(10, 1))), "Error descending in wave file"},
        {"format_record_cut_short", riffWave(fmtClaiming18), "Error reading PCM wave format record"},
        {"fmt_chunk_beyond_the_end", riffWave(fmtClaiming40), "Error ascending in File"},
        {"no_data_chunk", riffWave(chunk("fmt ", fmt) + chunk("LIST", Bytes(8, 0))), "error reading data chunk"},
    };
}

}  // namespace

// GoogleTest accepts only letters, digits and underscores in these suffixes, which limits the
// names in the table.
INSTANTIATE_TEST_SUITE_P(Cases, SoundFileReadingError, ::testing::ValuesIn(readingErrors()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundFileTest, EmptyDataChunkGivesNothing)
{
    writeBytes(path(), riffWave(chunk("fmt ", pcmFormat16(1, 22050, 16)) + chunk("data", Bytes{})));
    CSoundFile f(path(), nullptr);
    // A file without sound still opens; only reading reports that there is nothing. The buffer
    // form returns false with length 0, the no-argument form nullptr.
    ASSERT_TRUE(f.IsReady());
    char block[2000];
    CBuffer b(block, 2000);
    EXPECT_FALSE(f.Read(&b));
    EXPECT_EQ(b.m_length, 0);
    EXPECT_EQ(f.Read(), nullptr);
}

TEST_F(SoundFileTest, BytesAfterTheDataChunkAreReadAsSamples)
{
    // 6 + 3001 = 3007 bytes, so the reads give 2000 and then 1007. The first one crosses the end
    // of the data chunk and takes 1994 of the bytes after it.
    const Bytes data = samples(6), after = samples(3001, 5);
    writeBytes(path(), riffWave(chunk("fmt ", pcmFormat16(1, 22050, 16)) + chunk("data", data)) + after);
    CSoundFile f(path(), nullptr);
    ASSERT_TRUE(f.IsReady());
    // The no-argument form reads one device buffer (2000 bytes) per call.
    std::unique_ptr<CBuffer> first(f.Read());
    ASSERT_NE(first, nullptr);
    // The caller has to delete the returned CBuffer, which in turn owns its bytes.
    EXPECT_TRUE(first->m_ownsData);
    ASSERT_EQ(first->m_length, 2000);
    EXPECT_EQ(Bytes(first->m_data, first->m_data + 6), data);
    EXPECT_EQ(Bytes(first->m_data + 6, first->m_data + 2000), Bytes(after.begin(), after.begin() + 1994));
    std::unique_ptr<CBuffer> second(f.Read());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_length, 1007);
    EXPECT_EQ(f.Read(), nullptr);
}

TEST_F(SoundFileTest, PathsThatCannotBeOpenedFailWithoutAMessage)
{
    CSoundBase defaults;
    CSoundFile writer(path("no-such-folder/rec.pcm"), defaults.GetFormat());
    EXPECT_FALSE(writer.IsReady());
    EXPECT_EQ(writer.GetMode(), CSoundFile::SF_NONE);
    EXPECT_FALSE(write(writer, samples(10)));
    CSoundFile reader(path("missing.pcm"), nullptr);
    EXPECT_FALSE(reader.IsReady());
    // A path that can't be opened is reported through IsReady alone, unlike a file that opens but
    // has bad content.
    EXPECT_TRUE(prompt.texts().empty());
}
