// Wave input on the virtual audio backend with a driven clock: the capture side gives a tone.

#include "wave_test_support.h"

#include "platform/audio/backend.h"
#include "platform/audio/sample_codec.h"
#include "platform/audio/virtual_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using namespace wave_test;
using platform::audio::Direction;
using platform::audio::ScopedBackend;
using platform::audio::VirtualBackend;

// Member order matters: the backend exists before it is installed and the log before the thread
// that uses it, and destruction runs the other way round. The format is a member because the opens
// take its address.
class WaveInTest : public ::testing::Test {
protected:
    WaveInTest()
    {
        // 8000 frames are one second at 8 kHz, more than a test here advances in one step.
        backend.setBufferFrames(8000);
        // At 8 kHz a 500 Hz period is 16 frames. A 1000-byte header holds 500 frames, or 31.25
        // periods, so a tone that restarted its phase at a header's edge would not match the
        // expected sine.
        backend.setTone(500, 0.5);
    }
    VirtualBackend backend;
    ScopedBackend use{backend};
    NoticeLog log;
    NoticeThread thread{log};
    const WAVEFORMATEX format = pcm(8000, 1, 16);
};

class WaveInModes : public WaveInTest, public ::testing::WithParamInterface<Mode> {};

// Runs once for each notice mode and expects the same headers, samples and notice order from both.
TEST_P(WaveInModes, StartedInputFillsTheHeadersInOrderWithWhatWasCaptured)
{
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &format, inNotify(GetParam(), log, thread)), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks(3, std::vector<char>(1000));
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    backend.advanceMs(100);  // not started: nothing is captured
    // An absence can't be polled for, so the backend has to settle before the zero counts mean
    // anything.
    ASSERT_TRUE(backend.waitUntilSettled());
    EXPECT_EQ(log.count(MM_WIM_DATA), 0u);
    EXPECT_EQ(inSamples(h), 0u);

    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    // The clock is driven by hand, so the device must be running before it moves, or frames could
    // pass uncaptured.
    ASSERT_TRUE(eventually([&] { return backend.record(Direction::capture).running; }));
    // 15 steps of 100 frames give 1500 frames, 3000 bytes, which end exactly at the third header's
    // end.
    for (int i = 0; i < 15; ++i)
        backend.advanceFrames(100);  // exactly three headers' worth
    ASSERT_TRUE(log.waitFor(MM_WIM_DATA, 3));
    EXPECT_EQ(log.headersOf(MM_WIM_DATA), (std::vector<WAVEHDR*>{&headers[0], &headers[1], &headers[2]}));
    std::vector<std::uint8_t> got;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        // The comparison is for equality, so it also proves that the in-queue flag was cleared.
        EXPECT_EQ(flagsOf(headers[i]), WHDR_PREPARED | WHDR_DONE);
        EXPECT_EQ(headers[i].dwBytesRecorded, 1000u);
        got.insert(got.end(), blocks[i].begin(), blocks[i].end());
    }
    // The tone runs on across the headers, phase and all.
    for (std::size_t n = 0; n < got.size() / 2; ++n) {
        // The frame index runs over the joined blocks. Frame 500, the first of the second header,
        // must be sin(2π · 31.25) · 0.5 = 0.5.
        const double want = 0.5 * std::sin(2 * std::numbers::pi * 500 * double(n) / 8000);
        // The tolerance is about three steps of a 16-bit sample.
        ASSERT_NEAR(platform::audio::decodeSample(16, &got[2 * n]), want, 1e-4) << "frame " << n;
    }
    EXPECT_EQ(inSamples(h), 1500u);

    // Requeued from the notice's thread of view: the same header records on.
    ASSERT_EQ(waveInAddBuffer(h, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Queueing clears the old count of 1000 at once, before new data arrives.
    EXPECT_EQ(headers[0].dwBytesRecorded, 0u);
    // 500 frames are 1000 bytes, so the requeued header is filled exactly and brings the fourth
    // data notice.
    for (int i = 0; i < 5; ++i)
        backend.advanceFrames(100);
    ASSERT_TRUE(log.waitFor(MM_WIM_DATA, 4));

    // No header is queued by now, so the stop has none to hand back and the close needs no reset.
    EXPECT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(log.waitFor(MM_WIM_CLOSE, 1));
    const auto notices = log.all();
    // One open, four data and one close notice.
    ASSERT_EQ(notices.size(), 6u);
    EXPECT_EQ(notices.front().message, MM_WIM_OPEN);
    EXPECT_EQ(notices.back().message, MM_WIM_CLOSE);
}

INSTANTIATE_TEST_SUITE_P(Notices, WaveInModes, ::testing::Values(Mode::thread, Mode::function),
                         [](const auto& info) { return info.param == Mode::thread ? "Thread" : "Function"; });

// Follows one handle through a reset, a restart and a stop. A reset hands back each queued header,
// while a stop hands back the one being filled and leaves an empty one queued.
TEST_F(WaveInTest, ResetReturnsEveryHeaderWithTheBytesRecordedSoFar)
{
    HWAVEIN h = nullptr;
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &format, inNotify(Mode::thread, log, thread)), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks(3, std::vector<char>(1000));
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return backend.record(Direction::capture).running; }));
    // 700 frames are 1400 bytes: 1000 for the first header and 400 for the second.
    backend.advanceFrames(700);  // the first header full, the second 400 bytes in
    // The position shows that the service has taken the frames. Without this wait the reset could
    // come before the 400 bytes are in the second header.
    ASSERT_TRUE(eventually([&] { return inSamples(h) == 700; }));
    ASSERT_TRUE(log.waitFor(MM_WIM_DATA, 1));

    // The refused close leaves the handle open, and the calls below go on using it.
    EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveInUnprepareHeader(h, &headers[1], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(headers[1].dwBytesRecorded, 400u);
    EXPECT_EQ(headers[2].dwBytesRecorded, 0u);
    // Read without waiting: the headers must be back by the time the reset returns, though their
    // notices may arrive later.
    for (auto& hdr : headers)
        EXPECT_EQ(flagsOf(hdr), WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(inSamples(h), 0u);
    ASSERT_TRUE(log.waitFor(MM_WIM_DATA, 3));
    EXPECT_EQ(log.headersOf(MM_WIM_DATA), (std::vector<WAVEHDR*>{&headers[0], &headers[1], &headers[2]}));

    // Stopped: the clock runs on, nothing is recorded; a stop hands back the header being filled.
    ASSERT_EQ(waveInAddBuffer(h, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(h, &headers[1], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    backend.advanceFrames(300);
    ASSERT_TRUE(backend.waitUntilSettled());
    EXPECT_EQ(headers[0].dwBytesRecorded, 0u);
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return backend.record(Direction::capture).running; }));
    backend.advanceFrames(100);
    ASSERT_TRUE(eventually([&] { return inSamples(h) == 100; }));
    ASSERT_EQ(waveInStop(h), MMSYSERR_NOERROR);
    // 100 frames of two bytes, counted afresh since the header was queued again.
    EXPECT_EQ(headers[0].dwBytesRecorded, 200u);
    EXPECT_TRUE(flagsOf(headers[0]) & WHDR_DONE);
    EXPECT_TRUE(flagsOf(headers[1]) & WHDR_INQUEUE) << "an empty header stays queued at a stop";
    // The second header is still queued after the stop, so it takes another reset before the
    // handle can be closed.
    EXPECT_EQ(waveInClose(h), WAVERR_STILLPLAYING);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInStart(h), MMSYSERR_INVALHANDLE);
}

// The device fails in the middle of a header. The header comes back with its partial count, and
// the handle can still be reset and closed.
TEST_F(WaveInTest, ACaptureFailureGivesTheHeadersBackAndTakesNoMore)
{
    backend.setTransferFailureAfter(50);
    HWAVEIN h = nullptr;
    // Opened without a notice target, so the test polls the header's flags instead of a log.
    ASSERT_EQ(waveInOpen(&h, WAVE_MAPPER, &format, {}), MMSYSERR_NOERROR);
    std::vector<char> block(1000);
    WAVEHDR hdr = header(block);
    ASSERT_TRUE(prepareAndHandOver(h, std::span(&hdr, 1)));
    ASSERT_EQ(waveInStart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return backend.record(Direction::capture).running; }));
    // The clock offers 200 frames, but the failure ends the capture at 50, which is 100 bytes.
    backend.advanceFrames(200);
    ASSERT_TRUE(eventually([&] { return inSamples(h) == 50; }));
    ASSERT_TRUE(eventually([&] { return (flagsOf(hdr) & WHDR_DONE) != 0; }));
    EXPECT_EQ(hdr.dwBytesRecorded, 100u);
    ASSERT_EQ(waveInUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    // Prepared again so that the refusal below comes from the lost device and not from an
    // unprepared header.
    ASSERT_EQ(waveInPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInAddBuffer(h, &hdr, sizeof hdr), MMSYSERR_NODRIVER);
    ASSERT_EQ(waveInReset(h), MMSYSERR_NOERROR);
    // The refused add and the reset must leave the earlier count alone.
    EXPECT_EQ(hdr.dwBytesRecorded, 100u);
    ASSERT_EQ(waveInUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInClose(h), MMSYSERR_NOERROR);
}

}  // namespace
