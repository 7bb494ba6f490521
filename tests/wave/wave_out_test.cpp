// The wave device and the wave-out player on the virtual audio device: a driven clock decides
// when chunks are heard, and the device's record of what it played is compared with the wave.

#include "wave_test_util.h"

#include "wave/Wave.h"
#include "wave/WaveDevice.h"
#include "wave/WaveOut.h"

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace wavetest;
using namespace platform::mm;
using platform::audio::Direction;
using platform::audio::ScopedBackend;
using platform::audio::VirtualBackend;

constexpr std::uint32_t kBufferFrames = 800;  // the device's buffer: 100 ms at 8 kHz

// The CWaveOut player on the virtual device with a driven clock.
class WaveOutPlayer : public ::testing::Test {
protected:
    WaveOutPlayer() { backend.setBufferFrames(kBufferFrames); }

    platform::audio::VirtualRecord record() const { return backend.record(Direction::playback); }
    Bytes heard() const { return record().heardBytes; }

    // Moves the clock until `frames` more frames were heard, a tenth of the device's buffer at
    // a time, each step once the service has filled the buffer as far as it can: so nothing
    // underruns, whatever the refills' timing.
    void hear(std::uint64_t frames, std::uint64_t queuedFrames)
    {
        const std::uint64_t target = heard().size() / 2 + frames;
        while (heard().size() / 2 < target) {
            const std::uint64_t done = heard().size() / 2;
            const std::uint64_t want = std::min<std::uint64_t>(kBufferFrames, queuedFrames - done);
            ASSERT_TRUE(eventually([&] { return record().delayFrames >= want; }))
                << "the service did not fill the device; " << done << " frames heard";
            backend.advanceFrames(std::min<std::uint64_t>(kBufferFrames / 10, target - done));
            ASSERT_TRUE(eventually([&] { return heard().size() / 2 > done; }));
        }
    }

    // Plays the whole range the player was given, from a fresh device: `bytes` in all.
    void hearAll(std::uint64_t bytes) { hear(bytes / 2 - heard().size() / 2, bytes / 2); }

    // Opens `player` on `wave` as the main window does.
    void open(CWaveOut& player, const CWave& wave)
    {
        player.SetWave(wave);
        player.SetDevice(CWaveDevice());
        ASSERT_TRUE(player.Open()) << player.GetErrorText();
    }

    VirtualBackend backend;
    ScopedBackend use{backend};
};

TEST_F(WaveOutPlayer, AWaveOfOneChunkPlaysAndPlayReportsFalseWithNoError)
{
    const Bytes bytes = pattern(4096);
    CWaveOut player;
    open(player, waveOf(bytes));
    EXPECT_FALSE(player.Play(-1, -1));
    EXPECT_EQ(player.GetLastError(), 0u);
    EXPECT_EQ(player.GetErrorText(), "");
    EXPECT_EQ(player.GetHeader(0).dwBufferLength, 4096u);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(player.IsAtEnd());

    hearAll(bytes.size());
    EXPECT_EQ(heard(), bytes);
    ASSERT_TRUE(eventually([&] { return !player.IsPlaying(); }));
    // Its notice takes the header back.
    EXPECT_TRUE(eventually([&] { return player.GetHeader(0).dwFlags == 0 && player.GetHeader(0).lpData == nullptr; }));
    EXPECT_TRUE(player.Close());
}

// The player's copy holds the wave's samples, not a second block of them; a wave changed
// after SetWave (written into, reloaded or destroyed) changes nothing of what plays, and the
// wave sees its own change.
TEST_F(WaveOutPlayer, TheCopyOfTheWaveSharesItsSamplesAndAChangedWaveDoesNotChangeWhatPlays)
{
    const Bytes bytes = pattern(12288, 3);
    for (const char* change : {"written", "reloaded", "destroyed"}) {
        SCOPED_TRACE(change);
        auto wave = std::make_unique<CWave>(waveOf(bytes));
        CWaveOut player;
        open(player, *wave);
        ASSERT_TRUE(player.Pause());  // the chunks stay queued until the change is made
        ASSERT_TRUE(player.Play(-1, -1)) << player.GetErrorText();
        // Each chunk is read into its header's own block as it is queued.
        const WAVEHDR first = player.GetHeader(0);
        EXPECT_NE(reinterpret_cast<const std::uint8_t*>(first.lpData), std::as_const(*wave).GetData());
        EXPECT_EQ(Bytes(first.lpData, first.lpData + first.dwBufferLength), Bytes(bytes.begin(), bytes.begin() + 4096));

        if (std::string(change) == "written") {
            std::uint8_t* samples = wave->GetData();  // the wave's own block from here on
            EXPECT_NE(samples, reinterpret_cast<const std::uint8_t*>(player.GetHeader(0).lpData));
            std::fill(samples, samples + wave->GetNumBytes(), std::uint8_t{0x55});
            EXPECT_EQ(wave->GetData()[100], 0x55);
        } else if (std::string(change) == "reloaded") {
            TempDir dir;
            writeBytes(dir / "other.pcm", Bytes(12288, 0x66));
            wave->m_rateKHz = 8;
            wave->m_bitsPerSample = 16;
            wave->m_numChannels = 1;
            wave->Load((dir / "other.pcm").string());
            EXPECT_EQ(wave->GetData()[100], 0x66);
        } else {
            wave.reset();
        }
        ASSERT_TRUE(player.Restart());
        hearAll(bytes.size());
        EXPECT_EQ(heard(), bytes) << "what plays is the wave as it was at SetWave";
        EXPECT_TRUE(player.Close());
    }
}

TEST_F(WaveOutPlayer, A12290ByteRangeIsQueuedAsThreeChunksThenTwoBytesAfterTheFirstIsHeard)
{
    const Bytes bytes = pattern(12290, 1);
    const CWave wave = waveOf(bytes);
    CWaveOut player;
    open(player, wave);
    // Paused, the device takes nothing, so the chunks can be looked at as they were queued.
    ASSERT_TRUE(player.Pause());
    ASSERT_TRUE(player.Play(-1, -1)) << player.GetErrorText();
    const auto chunkOf = [](const WAVEHDR& h) { return Bytes(h.lpData, h.lpData + h.dwBufferLength); };
    for (int i = 0; i < 3; ++i) {
        const WAVEHDR h = player.GetHeader(i);
        EXPECT_EQ(h.dwBufferLength, 4096u);
        EXPECT_TRUE(h.dwFlags & WHDR_INQUEUE);
        EXPECT_EQ(chunkOf(h), Bytes(bytes.begin() + 4096 * i, bytes.begin() + 4096 * (i + 1)));
    }
    const char* block = player.GetHeader(0).lpData;  // the first header's own block
    EXPECT_EQ(player.NextChunkLength(), 2u);
    EXPECT_FALSE(player.IsAtEnd());

    // The first chunk comes back once the service has taken it, with two behind it: with the
    // device's buffer full and a period or two waiting to be written, that is once some of it
    // was heard.
    ASSERT_TRUE(player.Restart());
    hear(1000, 6145);
    ASSERT_TRUE(eventually([&] { return player.IsAtEnd(); }));
    const WAVEHDR refilled = player.GetHeader(0);
    EXPECT_EQ(refilled.dwBufferLength, 2u);
    EXPECT_EQ(refilled.lpData, block) << "a header keeps its block";
    EXPECT_EQ(chunkOf(refilled), Bytes(bytes.begin() + 12288, bytes.end()));
    EXPECT_TRUE(player.IsPlaying());

    hearAll(bytes.size());
    EXPECT_EQ(heard(), bytes) << "every byte of the range, in order, once";
    EXPECT_EQ(record().underruns, 0u);
    ASSERT_TRUE(eventually([&] { return !player.IsPlaying(); }));
    EXPECT_EQ(player.GetPosition(), 6145);
    EXPECT_EQ(player.GetLastError(), 0u);
}

TEST_F(WaveOutPlayer, WithoutAHandleTheTransportSucceedsAndPlayFailsWithTheServicesCode)
{
    CWaveOut player;
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_TRUE(player.Pause());
    EXPECT_TRUE(player.Restart());
    EXPECT_TRUE(player.Reset());
    EXPECT_TRUE(player.Close());
    EXPECT_EQ(player.GetPosition(), -1);
    EXPECT_EQ(player.GetErrorText(), "");
    EXPECT_EQ(player.NextChunkLength(), 0u);
    EXPECT_TRUE(player.IsAtEnd());

    player.SetWave(waveOf(pattern(20000)));
    EXPECT_FALSE(player.Play(-1, -1));
    EXPECT_EQ(player.GetLastError(), MMSYSERR_INVALHANDLE);
    char text[256];
    ASSERT_EQ(waveOutGetErrorText(MMSYSERR_INVALHANDLE, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_EQ(player.GetErrorText(), text);
    EXPECT_NE(player.GetErrorText(), "");
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(backend.openedCount(Direction::playback), 0u);

    EXPECT_FALSE(player.SetChunkSize(1024));
    EXPECT_TRUE(player.SetChunkSize(1025));
}

struct RangeCase {
    const char* name;
    int from, to;
    std::size_t firstByte, lastByte;  // what is heard: [firstByte, lastByte) of the wave
};

class WaveOutRanges : public WaveOutPlayer, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(WaveOutRanges, PlayTheSamplesOfTheRangeAndNothingOutsideTheWave)
{
    const RangeCase& c = GetParam();
    const Bytes bytes = pattern(20000, 2);  // 10000 samples
    CWaveOut player;
    open(player, waveOf(bytes));
    const std::size_t length = c.lastByte - c.firstByte;
    EXPECT_EQ(player.Play(c.from, c.to), length > 8192);
    EXPECT_EQ(player.GetLastError(), 0u);
    if (length > 0) hearAll(length);
    backend.advanceMs(500);
    EXPECT_EQ(heard(), Bytes(bytes.begin() + c.firstByte, bytes.begin() + c.lastByte));
    ASSERT_TRUE(eventually([&] { return !player.IsPlaying(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, WaveOutRanges,
    ::testing::Values(RangeCase{"Whole", -1, -1, 0, 20000}, RangeCase{"ToBeyondTheEnd", 0, 15000, 0, 20000},
                      RangeCase{"Middle", 1000, 7000, 2000, 14000}, RangeCase{"ShortMiddle", 3000, 3500, 6000, 7000},
                      RangeCase{"OtherNegativesMeanStartAndEnd", -7, -2, 0, 20000},
                      RangeCase{"FromPastTo", 5000, 3000, 0, 0}, RangeCase{"FromPastTheEnd", 12000, -1, 0, 0},
                      RangeCase{"Empty", 4000, 4000, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(WaveOutPlayer, PlayingAgainCutsTheFirstRangeAtTheResetAndStartsFromTheFirstChunk)
{
    const Bytes bytes = pattern(40000, 3);  // ten chunks
    const CWave wave = waveOf(bytes);
    CWaveOut player;
    open(player, wave);
    // Which chunk of the range from byte 4000 a header holds, found by its bytes; -1 for none.
    // (Its first header may be back and refilled with the fourth chunk before Play's caller
    // could look at it.)
    const auto chunkIn = [&](int i) {
        const WAVEHDR h = player.GetHeader(i);
        for (int k = 0; h.lpData && h.dwBufferLength > 0 && 4000 + 4096 * k < 40000; ++k)
            if (std::equal(reinterpret_cast<const std::uint8_t*>(h.lpData),
                           reinterpret_cast<const std::uint8_t*>(h.lpData) + h.dwBufferLength,
                           bytes.begin() + 4000 + 4096 * k))
                return k;
        return -1;
    };
    ASSERT_TRUE(player.Play(-1, -1));
    hear(5000, 20000);  // into the third chunk, after two refills
    const std::size_t cut = heard().size();
    ASSERT_EQ(cut, 10000u);

    // The reset's notices come after the new chunks were queued; they must not queue more. They
    // are delivered before any notice of the new chunks: once the first new chunk has come back
    // and been refilled (with the new range's fourth), they have all been handled.
    ASSERT_TRUE(player.Play(2000, -1));
    constexpr std::uint64_t kAllFrames = 5000 + 18000;
    for (int steps = 0; chunkIn(0) != 3; ++steps) {
        ASSERT_LT(steps, 50) << "the new range's first chunk never came back";
        hear(100, kAllFrames);
        // Once the header is back, its refill is the service's to do: heard on before it, the
        // other chunks could all be played first.
        ASSERT_TRUE(eventually([&] { return (player.GetHeader(0).dwFlags & WHDR_INQUEUE) != 0; }))
            << "the first header was not queued again";
    }
    // Each header holds a chunk of the new range, header i every third one from chunk i.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(player.GetHeader(i).dwFlags & WHDR_INQUEUE);
        const int chunk = chunkIn(i);
        EXPECT_GE(chunk, 0);
        EXPECT_EQ(chunk % 3, i);
    }
    hear(kAllFrames - heard().size() / 2, kAllFrames);
    Bytes expected(bytes.begin(), bytes.begin() + cut);
    expected.insert(expected.end(), bytes.begin() + 4000, bytes.end());
    EXPECT_EQ(heard(), expected);
    EXPECT_EQ(record().underruns, 0u);
    ASSERT_TRUE(eventually([&] { return !player.IsPlaying(); }));
}

TEST_F(WaveOutPlayer, PauseHoldsRestartResumesAndCloseStopsAtOnce)
{
    const Bytes bytes = pattern(40000, 4);
    CWaveOut player;
    open(player, waveOf(bytes));
    ASSERT_TRUE(player.Play(-1, -1));
    hear(3000, 20000);
    ASSERT_TRUE(player.Pause());
    backend.advanceMs(1000);
    ASSERT_TRUE(backend.waitUntilSettled());
    EXPECT_EQ(heard().size(), 6000u) << "nothing is heard while paused";
    EXPECT_TRUE(player.IsPlaying()) << "a paused player keeps its chunks queued";
    EXPECT_EQ(player.GetPosition(), 3000);

    ASSERT_TRUE(player.Restart());
    hear(3000, 20000);
    EXPECT_EQ(heard(), Bytes(bytes.begin(), bytes.begin() + 12000));

    ASSERT_TRUE(player.Close());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(record().open);
    EXPECT_EQ(player.GetPosition(), -1);
    EXPECT_TRUE(player.Close()) << "closed twice";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(player.GetHeader(i).dwFlags, 0u);
}

TEST_F(WaveOutPlayer, OpenClosesTheHandleItHeldAndSetWaveStopsWhatPlaysFromTheOldCopy)
{
    const Bytes first = pattern(40000, 5);
    CWaveOut player;
    open(player, waveOf(first));
    ASSERT_TRUE(player.Play(-1, -1));
    hear(1000, 20000);

    const Bytes second = pattern(12000, 6);
    player.SetWave(waveOf(second));  // frees the block the queued chunks pointed into
    backend.advanceMs(500);
    EXPECT_EQ(heard().size(), 2000u) << "the old copy's chunks were taken back";
    EXPECT_FALSE(player.IsPlaying());

    ASSERT_TRUE(player.Open());
    EXPECT_EQ(backend.openedCount(Direction::playback), 2u);
    EXPECT_FALSE(backend.record(Direction::playback, 0).open) << "the first handle was closed";
    ASSERT_TRUE(player.Play(-1, -1));
    hearAll(second.size());
    EXPECT_EQ(heard(), second);

    // Destroying a playing player closes its device first.
    {
        CWaveOut playing;
        open(playing, waveOf(first));
        ASSERT_TRUE(playing.Play(-1, -1));
        ASSERT_TRUE(eventually([&] { return backend.record(Direction::playback).delayFrames > 0; }));
    }
    EXPECT_FALSE(backend.record(Direction::playback).open);
}

TEST_F(WaveOutPlayer, TheDeviceAnswersWhetherItTakesTheWavesFormat)
{
    backend.setAcceptedBits({16});
    TempDir dir;
    writeBytes(dir / "a.pcm", pattern(100));
    CWave wave;
    wave.m_rateKHz = 8;
    wave.m_bitsPerSample = 16;
    wave.m_numChannels = 1;
    wave.Load((dir / "a.pcm").string());
    const CWaveDevice device;
    EXPECT_EQ(device.GetId(), WAVE_MAPPER);
    EXPECT_TRUE(device.IsOutputFormat(wave));
    EXPECT_TRUE(device.IsInputFormat(wave));

    wave.m_bitsPerSample = 8;
    wave.Load((dir / "a.pcm").string());
    EXPECT_FALSE(device.IsOutputFormat(wave));
    EXPECT_FALSE(CWaveDevice(7).IsOutputFormat(waveOf(pattern(4)))) << "no device 7";
    EXPECT_EQ(backend.openedCount(Direction::playback), 0u) << "asking opens nothing";

    CWaveOut player;
    player.SetWave(wave);
    EXPECT_FALSE(player.Open());
    EXPECT_EQ(player.GetLastError(), WAVERR_BADFORMAT);
    EXPECT_NE(player.GetErrorText(), "");
}

// A wave loaded from a file that another process cuts short while it plays: the range ends where
// the file now ends, in whole frames, and the player says it was cut. Nothing reads past the
// file's end (through a mapping that would be SIGBUS).
TEST_F(WaveOutPlayer, AFileCutShortWhileItPlaysEndsWhereTheFileNowEnds)
{
    const Bytes bytes = pattern(40000, 5);
    // The cut, and what is heard: the three chunks queued before it, then what the file still holds.
    const std::pair<std::uint64_t, std::size_t> cuts[] = {{16387, 16386}, {0, 12288}};
    for (const auto& [cutTo, heardBytes] : cuts) {
        SCOPED_TRACE("cut to " + std::to_string(cutTo) + " bytes");
        TempDir dir;
        const std::string path = (dir / "cut.pcm").string();
        writeBytes(path, bytes);
        CWave wave;
        wave.m_rateKHz = 8;
        wave.m_bitsPerSample = 16;
        wave.m_numChannels = 1;
        wave.Load(path);
        CWaveOut player;
        open(player, wave);
        const std::size_t before = heard().size();
        ASSERT_TRUE(player.Play(-1, -1)) << player.GetErrorText();
        std::filesystem::resize_file(path, cutTo);
        hear(heardBytes / 2, (before + heardBytes) / 2);
        // The notices that find the file cut may come after the device has played the last chunk.
        ASSERT_TRUE(eventually([&] { return !player.IsPlaying() && player.IsAtEnd(); }));
        EXPECT_TRUE(player.WasCut());
        const Bytes all = heard();
        EXPECT_EQ(Bytes(all.begin() + std::ptrdiff_t(before), all.end()),
                  Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(heardBytes)));
        EXPECT_EQ(player.GetLastError(), 0u);
        EXPECT_TRUE(player.Close());
    }
}

// The window thread plays, pauses, resets and reopens while the completion thread refills, on a
// device that runs in real time: every operation keeps its result, and the last range, played
// to its end, is heard whole.
TEST(WaveOutThreads, TransportCallsRacingTheRefillsKeepThePlayerSound)
{
    VirtualBackend backend(VirtualBackend::Pacing::real_time);
    backend.setBufferFrames(400);
    ScopedBackend use(backend);
    const Bytes bytes = pattern(16000, 7);  // one second
    CWaveOut player;
    player.SetChunkSize(1100);  // more refills, and chunks that end inside a sample
    player.SetWave(waveOf(bytes));
    ASSERT_TRUE(player.Open());

    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        switch (random() % 5) {
        case 0: player.Play(static_cast<int>(random() % 8000), -1); break;
        case 1: EXPECT_TRUE(player.Pause()); break;
        case 2: EXPECT_TRUE(player.Restart()); break;
        case 3: EXPECT_TRUE(player.Reset()); break;
        case 4: EXPECT_TRUE(player.Open()); break;
        }
        EXPECT_EQ(player.GetLastError(), 0u) << player.GetErrorText();
        player.IsPlaying();
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 15));
    }
    ASSERT_TRUE(player.Restart());
    const std::size_t before = backend.record(Direction::playback).heardBytes.size();
    ASSERT_TRUE(player.Play(6000, 8000));  // 4000 bytes, 0.25 s
    ASSERT_TRUE(eventually([&] { return player.IsAtEnd() && !player.IsPlaying(); }));
    const Bytes all = backend.record(Direction::playback).heardBytes;
    ASSERT_GE(all.size(), before + 4000);
    EXPECT_EQ(Bytes(all.end() - 4000, all.end()), Bytes(bytes.begin() + 12000, bytes.begin() + 16000));
    EXPECT_TRUE(player.Close());
}

}  // namespace
