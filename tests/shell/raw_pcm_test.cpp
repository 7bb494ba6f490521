// The transport on the raw PCM path: the format typed in the window, the length in whole
// seconds, the wave-out player, and on the one-second ticks the time from the player's position
// and the end once the file has been heard.

#include "raw_pcm_fixture.h"

#include <cstring>
#include <iterator>
#include <limits>

#include "shell/PlyraDesktop.h"
#include "shell/resource.h"

using namespace platform::ui;

namespace {

TEST_F(RawPcmTest, PlayTakesTheFieldsAndComputesWholeSeconds)
{
    struct Case {
        std::size_t bytes;
        const char *channels, *bits, *kHz;
        int seconds;
    } cases[] = {
        {480000, "1", "16", "8", 30},
        {10584000, "2", "16", "44.1", 60},
        {16000, "1", "16", "8", 1},
        {15999, "1", "16", "8", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        open(pcm("f" + std::to_string(i++) + ".pcm", c.bytes / 2));
        dlg->m_fileBytes = static_cast<std::int32_t>(c.bytes);  // an odd byte count as measured
        setFormat(c.channels, c.bits, c.kHz);
        command(IDC_PLAY);
        EXPECT_EQ(dlg->m_lengthMs, c.seconds);
        EXPECT_EQ(field(IDC_TOTAL_SEC), std::to_string(c.seconds % 60));
        EXPECT_EQ(field(IDC_TOTAL_MIN), std::to_string(c.seconds / 60));
        EXPECT_EQ(dlg->m_posSlider.getRangeMax(), c.seconds);
        EXPECT_EQ(dlg->m_playing, 1);
        EXPECT_EQ(dlg->m_wave.m_rateKHz, static_cast<int>(std::stof(c.kHz)));
        command(IDC_CLOSE);
        EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    }
}

TEST_F(RawPcmTest, PlayingFileGoesToTheDeviceAndTheTicksEndItOnceHeard)
{
    open(pcm("tone.pcm", 16000 * 5 / 2));  // 2.5 s at 16 kHz
    setFormat("1", "16", "16");
    command(IDC_PLAY);
    ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    EXPECT_EQ(dlg->m_lengthMs, 2);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_animRunning, 1);
    EXPECT_EQ(backend.openedCount(platform::audio::Direction::playback), 1u);
    tick();  // nothing heard yet: the time is the player's, not a count of ticks
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "0");
    hear(1500);
    tick();
    EXPECT_DOUBLE_EQ(dlg->m_elapsed, 1.5);
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "1");
    hear(600);
    tick();
    tick();  // two ticks past the whole seconds of the length: the last half second still plays
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "2");
    hear(400);
    ASSERT_TRUE(testsupport::eventually([&] { return !dlg->m_waveOut.IsPlaying(); }));
    tick();  // all of it heard
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(dlg->m_elapsed, 0.0);
    EXPECT_EQ(dlg->m_animRunning, 0);
}

// A RIFF WAVE file as a take is written: an 18-byte fmt chunk, then the data chunk, whose size
// may never have been written (0), ending the header; `extra` bytes of a chunk before the data.
std::string waveHeader(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                       std::uint32_t dataSize, std::size_t extra)
{
    std::string h;
    const auto le16 = [&](std::uint32_t v) { h += char(v & 0xFF), h += char(v >> 8 & 0xFF); };
    const auto le32 = [&](std::uint32_t v) { le16(v & 0xFFFF), le16(v >> 16); };
    h += "RIFF";
    le32(0);
    h += "WAVEfmt ";
    le32(18);
    le16(tag), le16(channels), le32(rate), le32(rate * channels * bits / 8), le16(channels * bits / 8), le16(bits);
    le16(0);
    if (extra > 0) {
        h += "LIST";
        le32(static_cast<std::uint32_t>(extra));
        h += std::string(extra, 'x');
    }
    h += "data";
    le32(dataSize);
    return h;
}

TEST_F(RawPcmTest, AFileWithAWaveHeaderOf16BitPcmPlaysItsDataInTheHeadersFormat)
{
    struct Case {
        const char* name;
        std::uint32_t dataSize;  // as the header says; the file holds 20000 frames of 2 channels
        std::size_t heardBytes;
    } cases[] = {
        {"sizes written", 40000, 40000},
        {"sizes never written (cut off)", 0, 80000},
        {"data chunk longer than the file", 1000000, 80000},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = pcm("take" + std::to_string(i++) + ".pcm", 40000);  // 80000 bytes of sound
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::ofstream(path, std::ios::binary) << waveHeader(1, 2, 22050, 16, c.dataSize, 10) << bytes;
        setFormat("1", "16", "8");
        open(path);
        // The fields show the header's format from the Open on.
        EXPECT_EQ(field(1061), "2");
        EXPECT_EQ(field(1060), "16");
        EXPECT_EQ(dlg->m_kHz, 22.05f);
        setFormat("1", "8", "8");  // and Play takes the header's, not what was typed since
        command(IDC_PLAY);
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        const auto played = backend.record(platform::audio::Direction::playback);
        EXPECT_EQ(played.format.rateHz, 22050u);
        EXPECT_EQ(played.format.channels, 2u);
        EXPECT_EQ(field(1060), "16");
        EXPECT_EQ(dlg->m_wave.GetNumBytes(), c.heardBytes);  // the data chunk only, never the header
        EXPECT_EQ(std::memcmp(dlg->m_wave.GetData(), bytes.data(), c.heardBytes), 0);
        EXPECT_EQ(dlg->ViewForDesktop().rawLengthUs, static_cast<std::int64_t>(c.heardBytes / 4 * 1000000 / 22050));
        command(IDC_CLOSE);
    }

    // A header of another format (8 bits here) is a WAV file: it opens on the media path, which
    // decodes it in its own format; nothing of it plays as raw samples.
    const std::string path = pcm("eight.pcm", 40000);
    std::string bytes = waveHeader(1, 1, 11025, 8, 0, 0);
    bytes.resize(80000, '\0');
    std::ofstream(path, std::ios::binary) << bytes;
    engine.setLength(path, 7000);
    open(path);
    EXPECT_EQ(dlg->m_isPcm, 0);
    EXPECT_NE(dlg->m_hMedia, platform::media::kNullMedia);
    EXPECT_EQ(dlg->m_lengthMs, 7000);
    command(IDC_PLAY);
    EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(RawPcmTest, TheDesktopIsToldWhatThePlayerDoes)
{
    using platform::desktop::PlaybackStatus;
    CPlyraDesktop desktop(*dlg);
    const std::string path = pcm("tone.pcm", 16000 * 5 / 2);  // 2.5 s at 16 kHz
    open(path);
    setFormat("1", "16", "16");
    EXPECT_EQ(desktop.status(), PlaybackStatus::stopped);
    EXPECT_EQ(desktop.track().path, path);
    EXPECT_EQ(desktop.track().title, "tone.pcm");
    command(IDC_PAUSE);  // the pause button down while stopped: Play still plays
    command(IDC_PLAY);
    ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
    EXPECT_EQ(dlg->m_paused, 1);
    EXPECT_EQ(desktop.status(), PlaybackStatus::playing);
    EXPECT_EQ(desktop.track().lengthUs, 2500000);  // exact, where the window shows whole seconds
    command(IDC_PAUSE);
    command(IDC_PAUSE);
    EXPECT_EQ(desktop.status(), PlaybackStatus::paused);
    command(IDC_PAUSE);
    EXPECT_EQ(desktop.status(), PlaybackStatus::playing);
    hear(2500);
    ASSERT_TRUE(testsupport::eventually([&] { return !dlg->m_waveOut.IsPlaying(); }));
    EXPECT_EQ(desktop.status(), PlaybackStatus::stopped);  // heard to its end, before the tick
    tick();
    EXPECT_EQ(desktop.status(), PlaybackStatus::stopped);
}

TEST_F(RawPcmTest, PauseHoldsTheTimeAndPlayResumes)
{
    open(pcm("p.pcm", 8000 * 10));
    command(IDC_PLAY);
    hear(1000);
    tick();
    command(IDC_PAUSE);
    EXPECT_EQ(dlg->m_paused, 1);
    EXPECT_EQ(dlg->m_animRunning, 0);
    backend.advanceMs(1000);
    tick();
    tick();
    EXPECT_EQ(dlg->m_elapsed, 1.0);
    command(IDC_PLAY);  // Paused: restart the player
    EXPECT_EQ(dlg->m_paused, 0);
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_EQ(dlg->m_animRunning, 1);
    hear(1000);
    tick();
    EXPECT_EQ(dlg->m_elapsed, 2.0);
    // Playing: Play closes and plays again from the start.
    command(IDC_PLAY);
    EXPECT_EQ(dlg->m_playing, 1);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
}

// A file of two chunks or less is queued whole: it plays and ends once heard, with no box (an
// empty one said nothing).
TEST_F(RawPcmTest, ShortFilesPlayWithoutABox)
{
    for (const std::size_t samples : {std::size_t(1), std::size_t(2048), std::size_t(4096)}) {
        SCOPED_TRACE(std::to_string(samples * 2) + " bytes");
        prompt.clear();
        open(pcm("short" + std::to_string(samples) + ".pcm", samples));
        command(IDC_PLAY);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(dlg->m_playing, 1);  // it plays, and ends once heard
        hear(600);
        ASSERT_TRUE(testsupport::eventually([&] { return !dlg->m_waveOut.IsPlaying(); }));
        tick();
        EXPECT_EQ(dlg->m_playing, 0);
    }
}

TEST_F(RawPcmTest, ZeroSecondFileStopsOnTheFirstTick)
{
    open(pcm("empty.pcm", 0));
    command(IDC_PLAY);
    EXPECT_EQ(dlg->m_lengthMs, 0);
    tick();
    EXPECT_EQ(dlg->m_playing, 0);
}

TEST_F(RawPcmTest, FieldsOutOfRangeAreRefusedBeforeAnyConversion)
{
    // Refused by the range check: nothing converted, nothing loaded, the transport stays stopped.
    // Refused by the device: the fields fit the format record, the device does not take it.
    enum Refusal { by_range, by_device };
    struct Case {
        const char *channels, *bits, *kHz;
        Refusal refusal;
        const char* why;
    } cases[] = {
        {"0", "16", "8", by_range, "no channels"},
        {"-1", "16", "8", by_range, "negative channels"},
        {"1", "0", "8", by_range, "no bits"},
        {"1", "16", "0", by_range, "no rate"},
        {"1", "16", "-8", by_range, "a negative rate"},
        {"1", "16", "0.000000001", by_range, "the seconds do not fit the length"},
        {"1", "16", "1e-30", by_range, "the seconds do not fit the length"},
        {"65536", "16", "8", by_range, "0 channels in 16 bits"},
        {"65537", "16", "8", by_range, "mono in 16 bits"},
        {"1", "65552", "8", by_range, "16 bits in 16 bits"},
        {"1", "16", "2147483648", by_range, "past the int of whole kHz"},
        {"1", "16", "4295000", by_range, "32704 Hz in 32 bits"},
        {"1", "16", "4294967.5", by_range, "the first float past the 32-bit rate in Hz"},
        {"1", "16", "3e38", by_range, "far past every rate"},
        {"33", "16", "8", by_device, "more channels than the device carries"},
        {"65535", "16", "8", by_device, "the most channels the record holds"},
        {"1", "12", "8", by_device, "no sample layout of 12 bits"},
        {"1", "65535", "8", by_device, "the most bits the record holds"},
        {"1", "16", "0.0004", by_device, "a rate of 0 Hz"},
    };
    open(pcm("z.pcm", 8000));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.channels) + " / " + c.bits + " / " + c.kHz + ": " + c.why);
        prompt.clear();
        command(IDC_CLOSE);
        setFormat(c.channels, c.bits, c.kHz);
        command(IDC_PLAY);
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Format non support"});
        EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
        EXPECT_EQ(dlg->m_playing, 0);  // nothing plays, so nothing counts
        EXPECT_EQ(dlg->m_animRunning, 0);
        if (c.refusal == by_range) {
            EXPECT_EQ(field(IDC_TOTAL_MIN), "0");
        } else {
            // What the device was asked about is what was typed, not a wrapped value.
            EXPECT_EQ(dlg->m_wave.GetFormat().nChannels, std::stoi(c.channels));
            EXPECT_EQ(dlg->m_wave.GetFormat().wBitsPerSample, std::stoi(c.bits));
        }
    }
    // The largest rate that fits is taken as typed (the device decides whether it plays it).
    prompt.clear();
    command(IDC_CLOSE);
    setFormat("1", "16", "4294967");
    command(IDC_PLAY);
    EXPECT_EQ(dlg->m_wave.GetFormat().nSamplesPerSec, 4294967000u);
}

TEST_F(RawPcmTest, FormatTheDeviceRefusesIsReported)
{
    backend.setAcceptedBits({16});
    open(pcm("eight.pcm", 8000));
    setFormat("1", "8", "8");
    command(IDC_PLAY);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Format non support"});
    // Nothing plays, so nothing counts or animates.
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(dlg->m_animRunning, 0);
    tick();
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "0");
    EXPECT_EQ(dlg->m_animRunning, 0);
}

TEST_F(RawPcmTest, NoOutputDeviceIsToldAsSuchNotAsARefusedFormat)
{
    backend.setOpenFailure(platform::audio::DeviceStatus::no_device);
    open(pcm("none.pcm", 8000));
    command(IDC_PLAY);
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_EQ(prompt.texts()[0], "No sound output device: virtual device: cannot be opened (injected failure)");
    EXPECT_FALSE(dlg->m_waveOut.IsPlaying());
    // A device that is there and fails otherwise still refuses the format.
    backend.setOpenFailure(platform::audio::DeviceStatus::failed);
    prompt.clear();
    command(IDC_CLOSE);
    command(IDC_PLAY);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"Format non support"});
}

// The device goes away while raw PCM plays (its sound server ended): the sound stops as at its
// end, one box says there is no sound output, the desktop is told it stopped, and Play plays the
// file again once there is a device.
TEST_F(RawPcmTest, ADeviceThatGoesAwayWhilePlayingEndsItWithOneBox)
{
    using platform::desktop::PlaybackStatus;
    CPlyraDesktop desktop(*dlg);
    open(pcm("tone.pcm", 8000 * 4));
    backend.setTransferFailureAfter(4000);
    command(IDC_PLAY);
    ASSERT_EQ(desktop.status(), PlaybackStatus::playing);
    ASSERT_TRUE(testsupport::eventually([&] {
        backend.advanceMs(10);
        return !dlg->m_waveOut.IsPlaying();
    }));
    tick();
    tick();
    // The device answers again already: what it said as it went is the reason.
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"No sound output device: virtual device: write failed (injected failure)"});
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(desktop.status(), PlaybackStatus::stopped);
    backend.setTransferFailureAfter(std::nullopt);
    command(IDC_PLAY);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    EXPECT_EQ(desktop.status(), PlaybackStatus::playing);
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(RawPcmTest, AFileOfAnyLengthPlaysWithItsWholeLength)
{
    // Sparse: 5 GiB on no disk space, more than 32 bits count.
    const std::string big = (folder / "big.pcm").string();
    std::ofstream(big, std::ios::binary).put('\0');
    std::filesystem::resize_file(big, 5ull << 30);
    open(big);
    EXPECT_EQ(dlg->m_fileBytes, std::int64_t(5) << 30);
    command(IDC_PLAY);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(dlg->m_wave.GetNumSamples(), (5ull << 30) / 2);
    EXPECT_EQ(dlg->m_lengthMs, int((5ll << 30) / 16000));  // 8 kHz, 16 bits, mono: whole seconds
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
}

TEST_F(RawPcmTest, UnreadableFileShowsItsFileErrorAndTheNextTickStops)
{
    open(pcm("gone.pcm", 8000));
    std::filesystem::remove(folder / "gone.pcm");
    command(IDC_PLAY);
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_NE(prompt.texts()[0].find("gone.pcm"), std::string::npos);
    EXPECT_EQ(dlg->m_playing, 1);
    tick();  // nothing plays: nothing to wait for
    EXPECT_EQ(dlg->m_playing, 0);
    EXPECT_EQ(dlg->m_animRunning, 0);
}

// The slider and the five-second skips move the raw PCM player within the file: the sound and
// the time go on from there; a skip past the end changes nothing, one before the start plays
// from the start.
TEST_F(RawPcmTest, SeekAndSkipsMoveTheSoundWithinTheFile)
{
    open(pcm("s.pcm", 8000 * 20));
    command(IDC_PLAY);
    hear(2000);
    tick();
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));  // released where it stands
    EXPECT_EQ(dlg->m_elapsed, 2.0);
    EXPECT_EQ(dlg->m_posSlider.getPos(), 2);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
    hear(1000);
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "3");

    dlg->m_posSlider.setPos(12);
    send(Message::notify(IDC_POS_SLIDER, NM_RELEASEDCAPTURE));
    EXPECT_EQ(dlg->m_elapsed, 12.0);
    hear(1000);
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "13");

    command(IDC_FORWARD);
    EXPECT_EQ(dlg->m_elapsed, 18.0);
    command(IDC_FORWARD);  // 23 s is past the end
    EXPECT_EQ(dlg->m_elapsed, 18.0);
    command(IDC_BACK);
    EXPECT_EQ(dlg->m_elapsed, 13.0);
    hear(1000);
    tick();
    EXPECT_EQ(field(IDC_ELAPSED_SEC), "14");
    for (int i = 0; i < 3; ++i)
        command(IDC_BACK);
    EXPECT_EQ(dlg->m_elapsed, 0.0);
    EXPECT_TRUE(dlg->m_waveOut.IsPlaying());
}

// The Open after a take opens the take whatever was current, and the fields show its format:
// after a media file in the media window, after a raw file (or a re-timed result) on the raw
// path, where Play then plays the take's data in its header's format, not what was current.
TEST_F(RawPcmTest, TheOpenAfterATakeOpensItWhateverWasCurrentAndShowsItsFormat)
{
    const std::string take = (folder / "before.pcmrec.pcm").string();
    const std::string sound(44100, '\x11');  // 1 s of 22.05 kHz mono
    for (const bool rawBefore : {true, false}) {
        SCOPED_TRACE(rawBefore ? "after a raw file" : "after a media file");
        const std::string before =
            rawBefore ? pcm("before.pcm", 16000) : file("before.pcm.wav", 4000, 64);  // the take goes beside it
        open(before);
        setFormat("2", "16", "44.1");
        command(IDC_PLAY);
        dlg->m_pathPrefix = (folder / "before.pcm").string();
        std::ofstream(take, std::ios::binary) << waveHeader(1, 1, 22050, 16, 44100, 0) << sound;
        dlg->m_recordPending = 1;  // as Rec's Stop leaves it
        command(IDC_OPEN);
        EXPECT_EQ(field(IDC_TITLE), "REC");
        EXPECT_EQ(field(1061), "1");
        EXPECT_EQ(field(1060), "16");
        EXPECT_EQ(field(1059), "22.05");
        EXPECT_EQ(dlg->m_curPath, take);
        if (rawBefore) {
            EXPECT_EQ(dlg->m_fileName, take);
            command(IDC_PLAY);
            const auto played = backend.record(platform::audio::Direction::playback);
            EXPECT_EQ(played.format.rateHz, 22050u);
            EXPECT_EQ(played.format.channels, 1u);
            EXPECT_EQ(dlg->m_wave.GetNumBytes(), sound.size());
        } else {
            EXPECT_EQ(media()->request().path, take);
        }
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        command(IDC_CLOSE);
    }
}

}  // namespace
