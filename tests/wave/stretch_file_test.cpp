// The speed change between files: a WAV file's data chunk in its own format gives the output of
// its raw samples, and a run that fails or is cancelled leaves no output file.

#include "wave/StretchFile.h"

#include "wave_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using wavetest::Bytes;

// Appends exactly four characters, a chunk tag's size, and drops the string's terminating zero;
// the text must hold at least four.
void Put(Bytes& b, const char* text)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(text[i]));
}
// Writes the low byte first, as RIFF sizes and rates are stored, whatever the byte order of the
// machine: 400 becomes 90 01 00 00 in hex.
void Put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// A RIFF WAVE file of 16-bit samples with an odd-sized chunk before the data.
Bytes WaveFile(const Bytes& samples, int channels, std::uint32_t rate)
{
    Bytes b;
    Put(b, "RIFF");
    // The RIFF size leaves out its own eight-byte header: 4 for the form tag, 24 for the fmt
    // chunk, 8 + 4 for LIST with its padded body, 8 for the data header, then the samples. The
    // samples therefore start at byte 8 + 48 = 56, which the tests below expect.
    Put32(b, std::uint32_t(4 + 24 + 8 + 4 + 8 + samples.size()));
    Put(b, "WAVE");
    Put(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, std::uint16_t(channels));
    Put32(b, rate);
    Put32(b, rate * 2 * std::uint32_t(channels));
    Put16(b, std::uint16_t(2 * channels));
    Put16(b, 16);
    Put(b, "LIST");
    // The size counts three bytes although four follow: chunks start at even offsets and the pad
    // byte is not counted. A reader that stepped on by the bare size would look for the data tag
    // one byte early.
    Put32(b, 3);
    for (char c : {'a', 'b', 'c', '\0'})  // three bytes and the pad byte
        b.push_back(std::uint8_t(c));
    Put(b, "data");
    Put32(b, std::uint32_t(samples.size()));
    b.insert(b.end(), samples.begin(), samples.end());
    return b;
}

// Re-times the same samples twice, once from inside the WAV file and once as a bare file, so that
// a header byte taken for sound, or a wrong offset, would make the outputs differ.
TEST(StretchFile, WaveDataChunkGivesTheOutputOfItsRawSamples)
{
    wavetest::TempDir dir;
    // One second of stereo: 44100 frames of two 16-bit samples, which is why the jobs below give a
    // length of 1 s.
    Bytes samples(44100 * 4);
    for (std::size_t i = 0; i < samples.size() / 2; ++i) {
        // Even samples are the left channel and odd ones the right, each with its own step, so
        // swapped or shifted channels would change the output. The cast to unsigned keeps the bit
        // pattern of negative values for the split into bytes.
        const auto v = std::uint16_t(std::int16_t(9000.0 * std::sin(double(i) * (i % 2 ? 0.094 : 0.063))));
        samples[2 * i] = std::uint8_t(v);
        samples[2 * i + 1] = std::uint8_t(v >> 8);
    }
    wavetest::writeBytes(dir / "s.wav", WaveFile(samples, 2, 44100));
    wavetest::writeBytes(dir / "s.pcm", samples);

    const std::optional<StretchWaveFormat> format = ReadStretchWaveHeader((dir / "s.wav").string());
    ASSERT_TRUE(format);
    EXPECT_TRUE(format->Retimable());
    EXPECT_EQ(format->channels, 2);
    EXPECT_EQ(format->samplesPerSec, 44100u);
    EXPECT_EQ(format->dataOffset, 56u);
    EXPECT_EQ(format->dataBytes, samples.size());
    EXPECT_FALSE(ReadStretchWaveHeader((dir / "s.pcm").string()));

    for (float factor : {1.33f, 0.8f}) {
        StretchFileJob job;
        job.factor = factor;
        job.lengthSec = 1;
        job.options.form = StretchForm::Splice;
        job.options.channels = 2;
        job.input = (dir / "s.wav").string();
        job.output = (dir / "wav.out").string();
        // The offset and the byte count together confine the run to the data chunk; the raw run
        // below starts at 0 and sets a limit beyond any file's size.
        job.offset = format->dataOffset;
        job.bytes = format->dataBytes;
        ASSERT_TRUE(StretchFile(job).Ok());
        job.input = (dir / "s.pcm").string();
        job.output = (dir / "raw.out").string();
        job.offset = 0;
        job.bytes = UINT64_MAX;
        ASSERT_TRUE(StretchFile(job).Ok());
        const Bytes a = wavetest::readBytes(dir / "wav.out"), b = wavetest::readBytes(dir / "raw.out");
        // Whole frames, rounded down, of four bytes each: 58653 frames at 1.33 and 35280 at 0.8.
        EXPECT_EQ(a.size(), std::size_t(std::int64_t(44100 * factor)) * 4);
        EXPECT_TRUE(a == b) << factor;
    }
}

// Each step changes one thing in the same job and puts the previous fault right, so that the
// status or error seen can only come from the fault just set.
TEST(StretchFile, FailedOrCancelledRunsLeaveNoOutput)
{
    wavetest::TempDir dir;
    wavetest::writeBytes(dir / "in.pcm", wavetest::pattern(200000));
    StretchFileJob job;
    job.input = (dir / "in.pcm").string();
    job.output = (dir / "out.pcm").string();
    job.factor = 1.33f;
    job.lengthSec = 6;
    // Returning false asks the run to stop, here once 30 % is reported done, so it is cancelled
    // under way and not at its start.
    job.options.onProgress = [](double done) { return done < 0.3; };
    EXPECT_EQ(StretchFile(job).status, StretchStatus::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(job.output));
    job.options.onProgress = nullptr;
    job.factor = 9.0f;
    EXPECT_EQ(StretchFile(job).status, StretchStatus::BadFactor);
    EXPECT_FALSE(std::filesystem::exists(job.output));
    job.factor = 1.33f;
    job.input = (dir / "missing.pcm").string();
    const StretchFileResult missing = StretchFile(job);
    EXPECT_NE(missing.error.find("missing.pcm"), std::string::npos) << missing.error;
    EXPECT_FALSE(std::filesystem::exists(job.output));
}

// An input that another program cuts short while it is re-timed: the run keeps its result, whose
// part past the input's new end is silence (as the known length asks), and says the input was
// cut; a whole run does not.
TEST(StretchFile, AnInputCutShortWhileItIsReadEndsTheResultThereAndSaysSo)
{
    wavetest::TempDir dir;
    const std::string input = (dir / "in.pcm").string();
    // The uncut run is the control: it shows that the pattern itself does not end in silence, so a
    // silent tail in the second run comes from the cut. The input is written anew for each pass.
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "whole");
        wavetest::writeBytes(input, wavetest::pattern(4000000));  // 250 s of 8 kHz mono
        StretchFileJob job;
        job.input = input;
        job.output = (dir / "out.pcm").string();
        job.factor = 1.33f;
        job.lengthSec = 250;
        bool once = false;
        // Cuts the file at the first report only and then returns true, so that the run goes on to
        // its end and is not cancelled.
        job.options.onProgress = [&](double) {
            if (cut && !once) std::filesystem::resize_file(input, 400000);  // to 25 s, long read already
            once = true;
            return true;
        };
        const StretchFileResult r = StretchFile(job);
        EXPECT_EQ(r.status, StretchStatus::Done);
        EXPECT_TRUE(r.error.empty()) << r.error;
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.inputCut, cut);
        const Bytes out = wavetest::readBytes(job.output);
        // 8 kHz mono takes 16000 bytes a second, so the output must last 332.5 s, cut or not.
        EXPECT_NEAR(double(out.size()) / 16000, 250 * 1.33, 0.1);
        // The last 100 s start at about 232 s of output, which stand for the input from about 175
        // s on, far past the cut at 25 s even with input read ahead.
        const bool silentTail = std::all_of(out.end() - 16000 * 100, out.end(), [](std::uint8_t b) { return b == 0; });
        EXPECT_EQ(silentTail, cut) << "the last 100 s";
    }
}

// Headers the speed change reads, reads where the chunks are, or refuses with the reason:
// re-timing a header it cannot read as raw samples would re-time the header's bytes too.
TEST(StretchFile, HeadersAreReadWhereverTheirChunksAreOrRefusedWithTheReason)
{
    using Kind = StretchWaveHeader::Kind;
    const Bytes samples(400, 7);
    const Bytes good = WaveFile(samples, 2, 8000);  // fmt at 12, a LIST chunk, data at 56
    const auto fmt = [](Bytes& b) {
        Put(b, "fmt ");
        Put32(b, 16);
        Put16(b, 1);
        Put16(b, 1);
        Put32(b, 8000);
        Put32(b, 16000);
        Put16(b, 2);
        Put16(b, 16);
    };
    // The size written is independent of the 400 bytes that follow, so a size of 0 can imitate a
    // recording whose header was never completed.
    const auto data = [&](Bytes& b, std::uint32_t size) {
        Put(b, "data");
        Put32(b, size);
        b.insert(b.end(), samples.begin(), samples.end());
    };
    const auto riff = [](const char* tag, const Bytes& body) {
        Bytes b;
        Put(b, tag);
        Put32(b, std::uint32_t(4 + body.size()));
        Put(b, "WAVE");
        b.insert(b.end(), body.begin(), body.end());
        return b;
    };
    Bytes fmtThenData, dataThenFmt, onlyData, onlyFmt, shortFmt, openTake;
    fmt(fmtThenData);
    data(fmtThenData, 400);
    data(dataThenFmt, 400);
    fmt(dataThenFmt);
    data(onlyData, 400);
    fmt(onlyFmt);
    // Claims 16 bytes but holds only the two of the format tag, and the file ends there.
    Put(shortFmt, "fmt ");
    Put32(shortFmt, 16);
    Put16(shortFmt, 1);
    fmt(openTake);
    data(openTake, 0);
    Bytes chunkPastTheEnd = riff("RIFF", fmtThenData);
    chunkPastTheEnd.resize(12 + 24 + 8);  // the data chunk's header claims 400 bytes; none follow
    Bytes avi = riff("RIFF", onlyData);
    // Overwrites the form tag at bytes 8 to 11, leaving a valid RIFF header and a data chunk that
    // must not be taken for WAVE sound.
    std::copy_n("AVI ", 4, avi.begin() + 8);
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        std::uint64_t dataOffset;  // wave: where the samples start
        std::uint64_t dataBytes;
        const char* why;  // unreadable: part of the reason
    };
    // The offsets follow from the layout: with data first it is 12 + 8 = 20, after a fmt chunk 12
    // + 24 + 8 = 44. A size of 0 with bytes behind it is read as running to the file's end, hence
    // 400; a chunk cut off after its header has 0 bytes.
    const Case cases[] = {
        {"fmt, LIST, data", good, Kind::wave, 56, 400, ""},
        {"data before fmt", riff("RIFF", dataThenFmt), Kind::wave, 20, 400, ""},
        {"a take never closed (data size 0)", riff("RIFF", openTake), Kind::wave, 44, 400, ""},
        {"a data chunk cut short", chunkPastTheEnd, Kind::wave, 44, 0, ""},
        {"raw samples", samples, Kind::raw, 0, 0, ""},
        {"another RIFF form (AVI)", avi, Kind::raw, 0, 0, ""},
        {"RF64", riff("RF64", fmtThenData), Kind::unreadable, 0, 0, "RF64"},
        {"RIFX", riff("RIFX", fmtThenData), Kind::unreadable, 0, 0, "RIFX"},
        {"no fmt", riff("RIFF", onlyData), Kind::unreadable, 0, 0, "no fmt"},
        {"no data", riff("RIFF", onlyFmt), Kind::unreadable, 0, 0, "no data"},
        {"the fmt chunk cut short", riff("RIFF", shortFmt), Kind::unreadable, 0, 0, "fmt chunk is cut short"},
        {"the RIFF header cut short", Bytes{'R', 'I', 'F', 'F', 4, 0}, Kind::unreadable, 0, 0, "cut short"},
    };
    wavetest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wavetest::writeBytes(dir / "h.wav", c.bytes);
        const StretchWaveHeader h = InspectStretchWaveHeader((dir / "h.wav").string());
        EXPECT_EQ(h.kind, c.kind) << h.why;
        if (c.kind == Kind::wave) {
            EXPECT_EQ(h.format.dataOffset, c.dataOffset);
            EXPECT_EQ(h.format.dataBytes, c.dataBytes);
        }
        if (c.kind == Kind::unreadable) {
            EXPECT_NE(h.why.find(c.why), std::string::npos) << h.why;
        }
        // The optional form has a value for wave headers alone; raw and unreadable files look the
        // same through it, and only the inspected kind tells them apart.
        EXPECT_EQ(ReadStretchWaveHeader((dir / "h.wav").string()).has_value(), c.kind == Kind::wave);
    }
}

}  // namespace
