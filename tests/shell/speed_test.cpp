// "SI" and "SD": the current sound re-timed from the point reached into "<path>x2.pcm", then
// opened on the raw PCM path and played.

#include "raw_pcm_fixture.h"

#include "shell/PlyraDesktop.h"
#include "shell/resource.h"

#include "tests/support/eventually_pumping.h"
#include "tests/support/fifo_and_device.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace platform::ui;

namespace {

std::uintmax_t sizeOf(const std::string& path)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : n;
}

// Handles the window's posted work until the speed change has ended (five seconds at most).
bool finished(CPlyraDlg& dlg)
{
    const bool ended = testsupport::eventuallyPumping([&] { return !dlg.SpeedChangeRuns(); });
    QCoreApplication::processEvents();  // what the end posted
    return ended;
}

TEST_F(RawPcmTest, SpeedUpRetimesFromTheStartAndPlaysTheResult)
{
    const std::string path = pcm("voice.pcm", 8000 * 3);  // 3 s at the default 8 kHz
    open(path);
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_FLOAT_EQ(dlg->m_speedFactor, 1.33f);
    EXPECT_FLOAT_EQ(dlg->m_speedUpFactor, 1.33f);
    EXPECT_EQ(dlg->m_title, "TIME");
    EXPECT_EQ(dlg->m_stretchPending, 0);
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
    EXPECT_EQ(dlg->m_fileName, path + "x2.pcm");
    EXPECT_EQ(dlg->m_fileExt, "pcm");
    EXPECT_EQ(dlg->m_isPcm, 1);
    // About 1.33 times as many samples from the start on.
    const auto bytes = sizeOf(path + "x2.pcm");
    EXPECT_EQ(bytes, static_cast<std::uintmax_t>(static_cast<std::int64_t>(24000 * 1.33f) * 2));
    EXPECT_EQ(dlg->m_fileBytes, static_cast<std::int32_t>(bytes));
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_lengthMs, 3);   // 63 840 bytes at 8 kHz: 3.99 s, whole seconds
    EXPECT_EQ(dlg->m_playCount, 1);  // the playlist is not touched
}

TEST_F(RawPcmTest, SlowDownFromThePointReachedWritesTheRest)
{
    const std::string path = pcm("long.pcm", 8000 * 4);
    open(path);
    command(IDC_PLAY);
    hear(2000);
    tick();  // two seconds of four reached
    command(IDC_SLOW_DOWN);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_FLOAT_EQ(dlg->m_speedFactor, 0.8f);
    EXPECT_FLOAT_EQ(dlg->m_stretchStart, 2.0f);
    const std::int64_t all = static_cast<std::int64_t>(32000 * 0.8f);
    const auto bytes = static_cast<std::int64_t>(sizeOf(path + "x2.pcm"));
    EXPECT_NEAR(bytes / 2, all / 2, 2);  // the half after the point reached
    EXPECT_EQ(dlg->m_playing, 1);
}

TEST_F(RawPcmTest, SecondSpeedChangeAppendsTheSuffixAgain)
{
    const std::string path = pcm("twice.pcm", 8000 * 2);
    open(path);
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcmx2.pcm");
    EXPECT_GT(sizeOf(path + "x2.pcmx2.pcm"), sizeOf(path + "x2.pcm"));
}

TEST_F(RawPcmTest, SpeedButtonsIgnoreWhatTheyCannotRetime)
{
    command(IDC_SPEED_UP);  // nothing loaded
    EXPECT_EQ(dlg->m_title, "");
    // Media that do not decode (these hold zeros) say so once and stay as they were.
    open(file("song.mp3", 5000));
    command(IDC_SLOW_DOWN);
    EXPECT_EQ(dlg->m_title, "song");
    open(file("LOUD.WAV", 5000));
    command(IDC_SPEED_UP);
    EXPECT_EQ(dlg->m_title, "LOUD");
    EXPECT_EQ(dlg->m_stretchPending, 0);
    ASSERT_EQ(prompt.texts().size(), 2u);
    EXPECT_EQ(prompt.texts()[0].rfind("'song.mp3' cannot be decoded: ", 0), 0u) << prompt.texts()[0];
    EXPECT_EQ(prompt.texts()[1].rfind("'LOUD.WAV' cannot be decoded: ", 0), 0u) << prompt.texts()[1];
    EXPECT_FALSE(std::filesystem::exists(folder / "song.mp3x2.pcm"));
    EXPECT_FALSE(std::filesystem::exists(folder / "LOUD.WAVx2.pcm"));
    // Raw PCM whose format gives no length in seconds: no channels, or a rate so small that the
    // seconds do not fit the 32-bit length.
    const std::string raw = pcm("odd.pcm", 8000);
    open(raw);
    for (auto [channels, kHz] : {std::pair{0, 8.0f}, std::pair{1, 1e-9f}}) {
        dlg->m_channels = channels;
        dlg->m_kHz = kHz;
        command(IDC_SPEED_UP);
        EXPECT_EQ(dlg->m_title, "odd") << channels << " " << kHz;
        EXPECT_FALSE(std::filesystem::exists(raw + "x2.pcm"));
    }
}

TEST_F(RawPcmTest, WavFileIsRetimedWithItsMediaLengthInSeconds)
{
    const std::string path = pcm("clip.wav", 8000 * 3);
    engine.setLength(path, 3000);
    open(path);
    ASSERT_EQ(dlg->m_isPcm, 0);
    auto* w = media();
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_TRUE(w->closed());
    EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
    EXPECT_EQ(dlg->m_isPcm, 1);
    EXPECT_GT(sizeOf(path + "x2.pcm"), 0u);
}

TEST_F(RawPcmTest, RecordingIsRetimedAtItsOwnRate)
{
    const std::string path = pcm("take.pcm", 8000);
    open(path);
    dlg->m_title = "REC";
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_FLOAT_EQ(dlg->m_kHz, 22.0f);
    EXPECT_EQ(field(IDC_KHZ), "22");
}

// What SI refuses says so in one box and leaves no file: a WAV file, a take or a raw file that
// begins as a WAVE file whose header cannot be read (its bytes re-timed as samples would re-time
// the header too), and a sound of nothing (an empty raw file, a WAV file or a take that is a
// header only).
TEST_F(RawPcmTest, WhatCannotBeRetimedIsRefusedInOneBoxAndLeavesNoFile)
{
    const std::string headerOnly(
        "RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\0\0\0", 44);
    const std::string samples(4000, '\x11');
    struct Case {
        const char* name;
        const char* file;
        std::string bytes;
        const char* says;
    };
    const Case cases[] = {
        {"RF64", "big.wav", std::string("RF64\xff\xff\xff\xffWAVEds64\x1c\0\0\0", 20) + samples, "Format non support"},
        {"RIFX", "mac.wav", std::string("RIFX\0\0\x0f\xa4WAVEfmt \0\0\0\x10", 20) + samples, "Format non support"},
        {"no fmt chunk", "odd.wav", std::string("RIFF\xa4\x0f\0\0WAVEdata\x98\x0f\0\0", 20) + samples,
         "Format non support"},
        {"a raw file with a header cut short", "cut.pcm",
         std::string("RIFF\x24\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22) + samples, "Format non support"},
        {"an empty raw file", "empty.pcm", "", "The file holds no sound."},
        {"a WAV file of a header only", "silent.wav", headerOnly, "The file holds no sound."},
        {"a take of a header only", "take.pcm", headerOnly, "The file holds no sound."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.file).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        engine.setLength(path, c.bytes.size() > 1000 ? 2000 : 0);
        prompt.clear();
        open(path);
        command(IDC_SPEED_UP);
        ASSERT_TRUE(finished(*dlg));
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.says});
        EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm"));
        EXPECT_EQ(dlg->m_stretchPending, 0);
    }
}

// A 44.1 kHz stereo WAV file opened on the media path, and the same file named .pcm (a kept take)
// on the raw path: its data chunk is re-timed in its own format, which the fields show before
// the result plays.
TEST_F(RawPcmTest, AWavFileAndATakeNamedPcmAreRetimedInTheirOwnFormat)
{
    const std::uint32_t rate = 44100, frames = 44100 * 2;
    std::vector<std::int16_t> data(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        data[2 * i] = std::int16_t(10000.0 * std::sin(2.0 * 3.141592653589793 * 440.0 * double(i) / rate));
        data[2 * i + 1] = std::int16_t(10000.0 * std::sin(2.0 * 3.141592653589793 * 660.0 * double(i) / rate));
    }
    for (const char* name : {"stereo.wav", "stereo.pcm"}) {
        SCOPED_TRACE(name);
        const std::string path = (folder / name).string();
        {
            std::ofstream out(path, std::ios::binary);
            auto put32 = [&](std::uint32_t v) {
                for (int b = 0; b < 4; ++b)
                    out.put(char(v >> (8 * b) & 0xFF));
            };
            auto put16 = [&](std::uint16_t v) { out.put(char(v & 0xFF)).put(char(v >> 8)); };
            const std::uint32_t bytes = frames * 4;
            out.write("RIFF", 4);
            put32(36 + bytes);
            out.write("WAVEfmt ", 8);
            put32(16);
            put16(1);
            put16(2);
            put32(rate);
            put32(rate * 4);
            put16(4);
            put16(16);
            out.write("data", 4);
            put32(bytes);
            out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(bytes));
        }
        engine.setLength(path, 2000);
        open(path);
        command(IDC_SLOW_DOWN);
        ASSERT_TRUE(finished(*dlg));
        EXPECT_EQ(dlg->m_curPath, path + "x2.pcm");
        EXPECT_EQ(dlg->m_channels, 2);
        EXPECT_EQ(dlg->m_bits, 16);
        EXPECT_FLOAT_EQ(dlg->m_kHz, 44.1f);
        EXPECT_EQ(field(1061), "2");
        EXPECT_EQ(field(1059), "44.1");
        // The data chunk only, as frames of two channels: 0.8 × 88,200 frames of four bytes.
        EXPECT_EQ(sizeOf(path + "x2.pcm"), std::uintmax_t(std::int64_t(frames * 0.8f)) * 4);
        EXPECT_EQ(dlg->m_wave.GetFormat().nChannels, 2);
        EXPECT_EQ(dlg->m_wave.GetFormat().nSamplesPerSec, 44100u);
    }
}

// A result of the longest name a file may have is written as any other.
TEST_F(RawPcmTest, AResultOfTheLongestNameIsWritten)
{
    const std::string longest = pcm(std::string(245, 'n') + ".pcm", 8000);  // its result's name: 255 bytes
    prompt.clear();
    open(longest);
    command(IDC_SPEED_UP);
    ASSERT_TRUE(finished(*dlg));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{});
    EXPECT_GT(sizeOf(longest + "x2.pcm"), 0u);
    EXPECT_EQ(dlg->m_curPath, longest + "x2.pcm");
}

// A long re-timing runs behind the window: the title shows its progress, a second SI is ignored,
// and C cancels it and removes the partial file.
TEST_F(RawPcmTest, LongSpeedChangeShowsProgressAndCancelsOnC)
{
    const std::string path = pcm("long.pcm", 8000 * 600);  // ten minutes at 8 kHz
    open(path);
    command(IDC_SPEED_UP);
    ASSERT_TRUE(dlg->SpeedChangeRuns());
    testsupport::eventuallyPumping([&] { return field(IDC_TITLE).find('%') != std::string::npos; });
    EXPECT_EQ(field(IDC_TITLE).rfind("TIME ", 0), 0u) << field(IDC_TITLE);
    EXPECT_NE(field(IDC_TITLE).find('%'), std::string::npos) << field(IDC_TITLE);
    command(IDC_SLOW_DOWN);  // ignored while the first runs
    EXPECT_FLOAT_EQ(dlg->m_speedFactor, 1.33f);
    command(IDC_CLOSE);
    EXPECT_FALSE(dlg->SpeedChangeRuns());
    EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm"));
    EXPECT_EQ(field(IDC_TITLE), "TIME");
    EXPECT_EQ(dlg->m_stretchPending, 0);
    // Escape does the same, and the window stays.
    command(IDC_SPEED_UP);
    ASSERT_TRUE(dlg->SpeedChangeRuns());
    command(platform::ui::IDC_CANCEL);
    EXPECT_FALSE(dlg->SpeedChangeRuns());
    EXPECT_FALSE(std::filesystem::exists(path + "x2.pcm"));
}

// SI writes its result beside "x2.pcm" and gives it that name only when done: a run that is
// cancelled leaves a result of an earlier run as it was, and a FIFO or a device node in its
// place is refused, and left, not written into or removed.
TEST_F(RawPcmTest, SpeedChangeRemovesOnlyWhatItMade)
{
    const std::string path = pcm("long.pcm", 8000 * 600);
    const std::string result = path + "x2.pcm";
    const std::string said = "Unable to write to file '" + result + "': it is not a regular file.";
    struct Case {
        const char* name;
        bool (*make)(const std::string& at);
        bool (*stays)(const std::string& at);
    };
    const Case cases[] = {
        {"an earlier result, the run cancelled",
         [](const std::string& at) { return bool(std::ofstream(at, std::ios::binary) << "earlier"); },
         [](const std::string& at) {
             std::ifstream in(at, std::ios::binary);
             return std::string((std::istreambuf_iterator<char>(in)), {}) == "earlier";
         }},
        {"a FIFO", testsupport::makeFifo, testsupport::isFifo},
        {"a device node", testsupport::makeCharDevice, testsupport::isCharDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(result);
        if (!c.make(result)) {
            std::printf("skipped %s: it cannot be made here\n", c.name);
            continue;
        }
        const bool node = c.stays == testsupport::isFifo || c.stays == testsupport::isCharDevice;
        prompt.clear();
        open(path);
        command(IDC_SPEED_UP);
        if (!node) command(IDC_CLOSE);
        ASSERT_TRUE(finished(*dlg));
        EXPECT_TRUE(c.stays(result));
        EXPECT_EQ(prompt.texts(), node ? std::vector<std::string>{said} : std::vector<std::string>{});
        // Nothing of the run is left beside it.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

// Files from outside (the bus, a second start, a drop) wait for a speed change's end, as the
// window's own Open does: nothing replaces the sound being re-timed or opens the file being
// written meanwhile, and only the newest of them opens then.
TEST_F(RawPcmTest, FilesFromOutsideWaitForTheSpeedChangesEnd)
{
    const std::string path = pcm("long.pcm", 8000 * 600);
    const std::string first = pcm("first.pcm", 8000);
    const std::string newest = pcm("newest.pcm", 8000);
    CPlyraDesktop desktop(*dlg);
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "the run cancelled" : "the run done");
        open(path);
        if (!cancelled) dlg->m_elapsed = 590.0;  // little left to re-time: it ends soon
        command(IDC_SPEED_UP);
        ASSERT_TRUE(dlg->SpeedChangeRuns());
        desktop.openFiles({first});
        desktop.openFiles({path + "x2.pcm"});  // the file being written
        desktop.openFiles({newest});
        EXPECT_EQ(dlg->m_curPath, path) << "opened during the run";
        if (cancelled) command(IDC_CLOSE);
        ASSERT_TRUE(finished(*dlg));
        EXPECT_EQ(dlg->m_curPath, newest);
        EXPECT_EQ(dlg->m_playlist[std::size_t(dlg->m_playCount - 1)], newest);
        EXPECT_NE(dlg->m_playlist[std::size_t(dlg->m_playCount - 2)], first);
    }
}

}  // namespace
