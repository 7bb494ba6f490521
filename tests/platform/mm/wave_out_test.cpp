// Wave output on the virtual audio backend with a driven clock.

#include "wave_test_support.h"

#include "platform/audio/backend.h"
#include "platform/audio/virtual_device.h"
#include "platform/mm/wave_missing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

using namespace wave_test;
using platform::audio::Direction;
using platform::audio::ScopedBackend;
using platform::audio::VirtualBackend;

// Test bytes that make order and origin visible. The step of 13 is odd, so the values repeat only
// after 256 bytes, and the salt shifts the start: salts 1, 2 and 3 begin at 101, 202 and 47. A
// swapped block or a lost byte therefore breaks the comparison.
std::vector<char> pattern(std::size_t bytes, int salt)
{
    std::vector<char> v(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        v[i] = static_cast<char>((i * 13 + salt * 101) & 0xFF);
    return v;
}

// The wave-out service (the waveOut calls) on a virtual backend with a 100 ms buffer at 8 kHz, in
// four periods of 25 ms, installed for the test.
class WaveOutService : public ::testing::Test {
protected:
    WaveOutService() { backend.setBufferFrames(800); }
    // Frames the device has taken but not yet played. The tests wait on this before they move the
    // clock.
    std::uint32_t delay() const { return backend.record(Direction::playback).delayFrames; }
    std::vector<std::uint8_t> heard() const { return backend.record(Direction::playback).heardBytes; }

    VirtualBackend backend;
    // Must follow the backend, which it installs, so that it is also taken out first.
    ScopedBackend use{backend};
    NoticeLog log;
    // Must follow the log, which it refers to until it is destroyed.
    NoticeThread thread{log};
    const WAVEFORMATEX format = pcm(8000, 1, 16);
};

class WaveOutModes : public WaveOutService, public ::testing::WithParamInterface<Mode> {};

// Three headers of 1600 bytes are 800 frames each, and the device's buffer holds just one of them.
// That separates a header that was taken from one that was heard.
TEST_P(WaveOutModes, HeadersComeBackInOrderOnceTakenAndTheLastWhenHeard)
{
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, outNotify(GetParam(), log, thread)), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks{pattern(1600, 1), pattern(1600, 2), pattern(1600, 3)};
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    EXPECT_TRUE(flagsOf(headers[2]) & WHDR_INQUEUE);

    // The device's buffer (four periods of 200 frames) fills up with the first header, which is
    // done with another behind it; of the second only a period waits to be written and another
    // is gathered: it is not done until the clock has made room for the rest.
    ASSERT_TRUE(eventually([&] { return delay() == 800; }));
    ASSERT_TRUE(log.waitFor(MM_WOM_DONE, 1));
    EXPECT_TRUE(flagsOf(headers[0]) & WHDR_DONE);
    EXPECT_FALSE(flagsOf(headers[1]) & WHDR_DONE);
    EXPECT_FALSE(flagsOf(headers[2]) & WHDR_DONE);

    // The expected delay is the full buffer while enough data is left, then the remainder: 800 up
    // to clock 1600, 700 at 1700 and 100 at 2300. Waiting for it before each step lets the service
    // refill first, and so the run ends without an underrun.
    for (std::uint64_t clock = 0; clock < 2400; clock += 100) {
        ASSERT_TRUE(eventually([&] { return delay() == std::min<std::uint64_t>(800, 2400 - clock); }));
        // 100 frames are still unheard here, the last moment at which the third header must not be
        // done.
        if (clock == 2300) {
            // The second header's notice may still be on its way to the notice thread; the
            // last one's cannot have been sent while its header is not done.
            ASSERT_TRUE(log.waitFor(MM_WOM_DONE, 2));
            ASSERT_TRUE(backend.waitUntilSettled());
            EXPECT_FALSE(flagsOf(headers[2]) & WHDR_DONE) << "the last header is done when heard, not written";
            EXPECT_EQ(log.count(MM_WOM_DONE), 2u);
        }
        backend.advanceFrames(100);
    }
    ASSERT_TRUE(log.waitFor(MM_WOM_DONE, 3));
    EXPECT_EQ(outSamples(h), 2400u);
    for (auto& hdr : headers)
        EXPECT_EQ(flagsOf(hdr), WHDR_PREPARED | WHDR_DONE);
    EXPECT_EQ(log.headersOf(MM_WOM_DONE), (std::vector<WAVEHDR*>{&headers[0], &headers[1], &headers[2]}));

    EXPECT_EQ(heard(), joined(blocks));
    EXPECT_EQ(backend.record(Direction::playback).underruns, 0u);

    for (auto& hdr : headers)
        EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
    // Unpreparing takes away the prepared flag and leaves the done flag.
    EXPECT_EQ(flagsOf(headers[0]), WHDR_DONE);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // Delivered by the time close returns; a message thread may still be handling them.
    ASSERT_TRUE(log.waitFor(MM_WOM_CLOSE, 1));
    const auto notices = log.all();
    // One open, three done and one close notice.
    ASSERT_EQ(notices.size(), 5u);
    EXPECT_EQ(notices.front().message, MM_WOM_OPEN);
    EXPECT_EQ(notices.back().message, MM_WOM_CLOSE);
    // The open notice carries the handle too, although it is sent as part of the open call.
    for (const auto& n : notices)
        EXPECT_EQ(n.handle, reinterpret_cast<std::uintptr_t>(h));
    EXPECT_FALSE(backend.record(Direction::playback).open);
}

INSTANTIATE_TEST_SUITE_P(Notices, WaveOutModes, ::testing::Values(Mode::thread, Mode::function),
                         [](const auto& info) { return info.param == Mode::thread ? "Thread" : "Function"; });

// Resets in the middle of playback, then plays on the same handle to show that nothing of the old
// stream is left in the queue, the device or the position.
TEST_F(WaveOutService, ResetReturnsEveryQueuedHeaderBeforeItReturnsAndCloseWaitsForThat)
{
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, outNotify(Mode::thread, log, thread)), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks{pattern(1600, 1), pattern(1600, 2), pattern(1600, 3)};
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    ASSERT_TRUE(eventually([&] { return delay() == 800; }));
    // 200 frames are 400 bytes, the part of the first header that is heard before the reset.
    backend.advanceFrames(200);
    ASSERT_TRUE(eventually([&] { return outSamples(h) == 200; }));

    // With headers outstanding, the close is refused and the handle stays usable. A queued header
    // can be neither unprepared nor written a second time.
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(h, &headers[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutWrite(h, &headers[2], sizeof(WAVEHDR)), WAVERR_STILLPLAYING);

    ASSERT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    // No wait here: the flags must be final when the reset returns, while the notices may still be
    // on their way to the log.
    for (auto& hdr : headers)
        EXPECT_EQ(flagsOf(hdr), WHDR_PREPARED | WHDR_DONE) << "returned before reset returned";
    EXPECT_EQ(outSamples(h), 0u);
    EXPECT_EQ(delay(), 0u) << "the device was stopped";
    ASSERT_TRUE(log.waitFor(MM_WOM_DONE, 3));
    EXPECT_EQ(log.headersOf(MM_WOM_DONE), (std::vector<WAVEHDR*>{&headers[0], &headers[1], &headers[2]}));
    // The clock runs far past the old buffer, so any frames left in the device would add to the
    // 400 bytes.
    backend.advanceFrames(1000);
    EXPECT_EQ(heard().size(), 400u) << "nothing more is heard after a reset";

    // The handle plays again from the start.
    ASSERT_EQ(waveOutWrite(h, &headers[0], sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    ASSERT_TRUE(eventually([&] { return delay() == 800; }));
    backend.advanceFrames(800);
    ASSERT_TRUE(log.waitFor(MM_WOM_DONE, 4));
    // The position counts from the reset, not from the open.
    EXPECT_EQ(outSamples(h), 800u);
    const auto all = heard();
    // The backend's record covers both runs, so the 400 bytes heard before the reset are skipped.
    EXPECT_TRUE(std::equal(blocks[0].begin(), blocks[0].end(), reinterpret_cast<const char*>(all.data()) + 400));

    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    // A closed handle must be refused, not used again.
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

// Splits one second of sound with a pause. Position and heard bytes must stand still during it,
// and the pause must not count as an underrun.
TEST_F(WaveOutService, PauseHoldsThePositionAndRestartResumesWithoutAGap)
{
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, 0, &format, {}), MMSYSERR_NOERROR);
    auto block = pattern(16000, 5);  // one second
    WAVEHDR hdr = header(block);
    ASSERT_TRUE(prepareAndHandOver(h, std::span(&hdr, 1)));
    ASSERT_TRUE(eventually([&] { return delay() == 800; }));
    backend.advanceMs(100);
    // 100 ms at 8 kHz are 800 frames, or 1600 bytes.
    ASSERT_TRUE(eventually([&] { return outSamples(h) == 800; }));

    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    backend.advanceMs(300);
    // Settling first makes the unchanged position a real result and not just an early look.
    ASSERT_TRUE(backend.waitUntilSettled());
    EXPECT_EQ(outSamples(h), 800u);
    EXPECT_EQ(heard().size(), 1600u);

    // The caller chooses the unit through the type field, and the same 800 frames read as 100 ms
    // or 1600 bytes.
    MMTIME ms{TIME_MS, 0};
    ASSERT_EQ(waveOutGetPosition(h, &ms, sizeof ms), MMSYSERR_NOERROR);
    EXPECT_EQ(ms.wType, TIME_MS);
    EXPECT_EQ(ms.value, 100u);
    MMTIME bytes{TIME_BYTES, 0};
    ASSERT_EQ(waveOutGetPosition(h, &bytes, sizeof bytes), MMSYSERR_NOERROR);
    EXPECT_EQ(bytes.value, 1600u);
    // Four bytes are too few for the structure, so the size is refused.
    EXPECT_EQ(waveOutGetPosition(h, &bytes, 4), MMSYSERR_INVALPARAM);

    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    // Nine steps of 800 frames add 7200 to the 800 played before the pause, which makes the full
    // 8000. Each step waits for a full buffer so that the clock can't outrun the writer.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(eventually([&] { return delay() == 800; }));
        backend.advanceMs(100);
    }
    ASSERT_TRUE(eventually([&] { return outSamples(h) == 8000; }));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), reinterpret_cast<const char*>(heard().data())));
    EXPECT_EQ(backend.record(Direction::playback).underruns, 0u);
    ASSERT_TRUE(eventually([&] { return flagsOf(hdr) & WHDR_DONE; }));
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// No header needs to end on a frame's edge. 1002 bytes are 250 frames and 2 bytes, the next 997
// bring that rest to 999, or 249 frames and 3 bytes, and the final byte completes the last frame.
// The empty header must pass through without breaking the stream.
TEST_F(WaveOutService, HeadersOfPartialFramesJoinIntoOneStream)
{
    const WAVEFORMATEX stereo = pcm(8000, 2, 16);  // 4-byte frames
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &stereo, {}), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks{pattern(1002, 1), pattern(0, 0), pattern(997, 2), pattern(1, 3)};
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    // 2000 bytes in total make 500 frames. A service that dropped the odd bytes of each header
    // would never reach this delay.
    ASSERT_TRUE(eventually([&] { return delay() == 500; }));
    backend.advanceFrames(500);
    ASSERT_TRUE(eventually([&] { return flagsOf(headers[3]) & WHDR_DONE; }));
    EXPECT_EQ(heard(), joined(blocks));
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// The chunk is a size in bytes. At 16-bit mono, 4096 bytes last 256 ms at 8000 Hz and 2000 bytes
// about 45 ms at 22050 Hz.
struct GaplessCase {
    std::uint32_t rate;
    std::size_t chunk;
};
class WaveOutGapless : public ::testing::TestWithParam<GaplessCase> {};

// Runs against real time, so the refills have to keep up with playback from the completion
// callback alone.
TEST_P(WaveOutGapless, ThreeBuffersRefilledOnCompletionPlayWithoutAGap)
{
    const GaplessCase c = GetParam();
    // Local and not the fixture's, because this backend paces itself and is not advanced by the
    // test.
    VirtualBackend backend(VirtualBackend::Pacing::real_time);
    ScopedBackend use(backend);
    const WAVEFORMATEX format = pcm(c.rate, 1, 16);
    Refiller r;
    // The length is no multiple of the chunk: 19200 bytes end in a chunk of 2816, and 52920 bytes
    // in one of 920. The short last chunk has to be played as well.
    r.data = pattern(c.rate * 2 * 6 / 5, 9);  // 1.2 s
    r.chunk = c.chunk;
    HWAVEOUT h = nullptr;
    // The refiller's address is the callback's instance value, so it must live until the handle is
    // closed.
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format,
                          {CALLBACK_FUNCTION, 0, &Refiller::proc, reinterpret_cast<std::uintptr_t>(&r)}),
              MMSYSERR_NOERROR);
    r.start(h);
    ASSERT_TRUE(eventually([&] { return r.done == r.chunks(); }));
    EXPECT_EQ(r.error, MMSYSERR_NOERROR);
    const auto rec = backend.record(Direction::playback);
    EXPECT_EQ(rec.underruns, 0u);
    // The sizes must agree before the contents are compared, since the comparison reads as many
    // heard bytes as were queued.
    ASSERT_EQ(rec.heardBytes.size(), r.data.size()) << "every buffer was heard before its notice";
    EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), reinterpret_cast<const char*>(rec.heardBytes.data())));
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

INSTANTIATE_TEST_SUITE_P(Players, WaveOutGapless, ::testing::Values(GaplessCase{8000, 4096}, GaplessCase{22050, 2000}),
                         [](const auto& info) { return std::to_string(info.param.rate) + "Hz"; });

// Asks the same question of both directions, with no handle to fill in, and checks that the
// backend was never opened for it.
TEST_F(WaveOutService, QueryOnlyOpenAsksTheDeviceAndOpensNothing)
{
    struct Case {
        WAVEFORMATEX format;
        MMRESULT expected;
        const char* what;
    };
    WAVEFORMATEX notPcm = pcm(8000, 1, 16);
    // Everything else in this format is valid, so the tag alone must cause the refusal.
    notPcm.wFormatTag = 3;
    WAVEFORMATEX rawPath = pcm(22000, 2, 16);  // the raw PCM player's record: block 2, 16000 B/s
    // Two channels of 16 bits would give a block of 4 and 88000 bytes a second. The format is
    // accepted all the same.
    rawPath.nBlockAlign = 2;
    rawPath.nAvgBytesPerSec = 16000;
    // The backend is limited to 8 and 16 bits, so the 24-bit case is refused by the device's
    // answer, not for lack of a layout.
    backend.setAcceptedBits({8, 16});
    const Case cases[] = {
        {pcm(8000, 1, 16), MMSYSERR_NOERROR, "8 kHz mono 16"},
        {pcm(44100, 2, 8), MMSYSERR_NOERROR, "44.1 kHz stereo 8"},
        {rawPath, MMSYSERR_NOERROR, "derived fields disagree: channels and bits decide"},
        {pcm(22050, 1, 24), WAVERR_BADFORMAT, "the device refuses 24 bits"},
        {pcm(22050, 1, 12), WAVERR_BADFORMAT, "no layout for 12 bits"},
        {pcm(22050, 0, 16), WAVERR_BADFORMAT, "no channels"},
        {pcm(0, 1, 16), WAVERR_BADFORMAT, "no rate"},
        {notPcm, WAVERR_BADFORMAT, "not PCM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &c.format, {}, WAVE_FORMAT_QUERY), c.expected) << c.what;
        EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &c.format, {}, WAVE_FORMAT_QUERY), c.expected) << c.what;
    }
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, nullptr, {}, WAVE_FORMAT_QUERY), MMSYSERR_INVALPARAM);
    EXPECT_EQ(backend.openedCount(Direction::playback), 0u);
    EXPECT_EQ(backend.openedCount(Direction::capture), 0u);
}

// Goes through refused opens, then calls without a valid handle, then misuse of a header on an
// open one.
TEST_F(WaveOutService, RefusedCallsGiveTheirCodes)
{
    HWAVEOUT h = nullptr;
    // A null handle pointer is accepted for a query, but not for an open.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &format, {}), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, 3, &format, {}), MMSYSERR_BADDEVICEID);
    // A callback type without its target is refused: here a thread with id 0, below a null
    // function.
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {CALLBACK_THREAD, 0, nullptr, 0}), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {CALLBACK_FUNCTION, 0, nullptr, 0}), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {}, 0x8), MMSYSERR_INVALFLAG);
    // Injected open failures show how the device's states are passed on: no device becomes the
    // no-driver code, and a busy one the allocated code.
    backend.setOpenFailure(platform::audio::DeviceStatus::no_device);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {}), MMSYSERR_NODRIVER);
    backend.setOpenFailure(platform::audio::DeviceStatus::busy);
    EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {}), MMSYSERR_ALLOCATED);
    // Clears the injected failure so that the open further down can succeed.
    backend.setOpenFailure(std::nullopt);
    // None of the refused opens may write to the caller's handle.
    EXPECT_EQ(h, nullptr);

    auto block = pattern(100, 1);
    WAVEHDR hdr = header(block);
    // No handle: what the player meets when it plays before it opened.
    EXPECT_EQ(waveOutPrepareHeader(nullptr, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(nullptr, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutPause(nullptr), MMSYSERR_INVALHANDLE);
    // The address is not null, so checking for null alone would not catch it.
    EXPECT_EQ(waveOutClose(reinterpret_cast<HWAVEOUT>(&hdr)), MMSYSERR_INVALHANDLE) << "a made-up handle";

    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {}), MMSYSERR_NOERROR);
    // The header was not prepared on this handle, since the earlier prepare was refused.
    EXPECT_EQ(waveOutWrite(h, &hdr, sizeof hdr), WAVERR_UNPREPARED);
    EXPECT_EQ(waveOutPrepareHeader(h, &hdr, 16), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutPrepareHeader(h, nullptr, 32), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR) << "not prepared: nothing to undo";
    // The header was never queued, so the close succeeds without a reset.
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
}

// The clock is never advanced here, so the done notice can only come from the failure, not from
// the header being heard.
TEST_F(WaveOutService, AFailingDeviceGivesEveryHeaderBackAndTakesNoMore)
{
    backend.setTransferFailureAfter(100);
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, outNotify(Mode::function, log, thread)), MMSYSERR_NOERROR);
    // One header, which the device fails within: whatever the timing, it is queued before the
    // failure (a second one could come after it and be refused).
    std::vector<std::vector<char>> blocks{pattern(1600, 1)};
    std::vector<WAVEHDR> headers = headersOver(blocks);
    // Empty as long as the device works; after the failure it holds the backend's message.
    EXPECT_EQ(waveOutDeviceLost(h), std::nullopt);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    ASSERT_TRUE(log.waitFor(MM_WOM_DONE, 1));
    EXPECT_EQ(waveOutDeviceLost(h), "virtual device: write failed (injected failure)");
    // A header written after the failure is refused: there is no device now (the owner stops
    // refilling and says so), and nothing waits for a device that is gone.
    EXPECT_EQ(waveOutWrite(h, &headers[0], sizeof headers[0]), MMSYSERR_NODRIVER);
    // The refusal must not leave the header marked as queued, or its owner would wait for a notice
    // that never comes.
    EXPECT_EQ(headers[0].dwFlags & WHDR_INQUEUE, 0u);
    // The failure has already returned the header, so no reset is needed first.
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// A completion function that stops its own handle from inside the first notice.
struct SelfCloser {
    NoticeLog log;
    // Both results start as an error, so a call that was never made can't pass as a success. They
    // are atomic because the callback and the test may run on different threads.
    std::atomic<MMRESULT> resetResult{MMSYSERR_ERROR};
    std::atomic<MMRESULT> closeResult{MMSYSERR_ERROR};
    // Finds its object through the instance value and logs the notice before it counts. A count of
    // one therefore marks the first done notice, and the notices the reset causes do not start a
    // second reset.
    static void proc(HWAVEOUT h, std::uint32_t msg, std::uintptr_t instance, std::uintptr_t p1, std::uintptr_t)
    {
        auto* self = reinterpret_cast<SelfCloser*>(instance);
        self->log.add({msg, reinterpret_cast<std::uintptr_t>(h), reinterpret_cast<WAVEHDR*>(p1)});
        if (msg == WOM_DONE && self->log.count(WOM_DONE) == 1) {
            // The reset must come first, because a close with headers still queued is refused.
            self->resetResult = waveOutReset(h);
            self->closeResult = waveOutClose(h);
        }
    }
};

// The service must survive losing the stream from within its own callback: no deadlock, and the
// two remaining headers still get their notices before the close notice.
TEST_F(WaveOutService, ACompletionFunctionMayResetAndCloseItsOwnHandle)
{
    SelfCloser closer;
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format,
                          {CALLBACK_FUNCTION, 0, &SelfCloser::proc, reinterpret_cast<std::uintptr_t>(&closer)}),
              MMSYSERR_NOERROR);
    // The first block is 200 frames, a single period, so the device takes it whole without the
    // clock moving.
    std::vector<std::vector<char>> blocks{pattern(400, 1), pattern(1600, 2), pattern(1600, 3)};
    std::vector<WAVEHDR> headers = headersOver(blocks);
    // Held while the three are queued: the first notice, and with it the close, must not come
    // while this thread still writes to the handle.
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    // The first header is taken with two behind it: its notice comes without the clock.
    ASSERT_TRUE(closer.log.waitFor(MM_WOM_CLOSE, 1));
    EXPECT_EQ(closer.resetResult, MMSYSERR_NOERROR);
    EXPECT_EQ(closer.closeResult, MMSYSERR_NOERROR);
    EXPECT_EQ(closer.log.headersOf(MM_WOM_DONE), (std::vector<WAVEHDR*>{&headers[0], &headers[1], &headers[2]}));
    EXPECT_EQ(closer.log.all().back().message, MM_WOM_CLOSE);
    // The header is still prepared, so the refusal comes from the closed handle.
    EXPECT_EQ(waveOutWrite(h, &headers[0], sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

// Shows that the service keeps its own note of address and length from the write and does not go
// back to the header for them.
TEST_F(WaveOutService, AQueuedHeaderRewrittenByItsCallerStillPlaysWhatWasQueued)
{
    HWAVEOUT h = nullptr;
    ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &format, {}), MMSYSERR_NOERROR);
    std::vector<std::vector<char>> blocks{pattern(1600, 1), pattern(1600, 2)};
    std::vector<WAVEHDR> headers = headersOver(blocks);
    ASSERT_TRUE(prepareAndHandOver(h, headers));
    // The first header fills the device's buffer, so most of the second is still waiting when its
    // fields are changed.
    ASSERT_TRUE(eventually([&] { return delay() == 800; }));
    // Against the rules, but it must not make the service read outside the block: a refill
    // racing a reset's late notices does this.
    std::atomic_ref<char*>(headers[1].lpData).store(nullptr);
    std::atomic_ref<std::uint32_t>(headers[1].dwBufferLength).store(0);
    // Two rounds of 800 frames play both headers. The second round's full buffer can only come
    // from the header that was cleared.
    for (std::uint32_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(eventually([&] { return delay() == 800; }));
        backend.advanceFrames(800);
    }
    ASSERT_TRUE(eventually([&] { return flagsOf(headers[1]) & WHDR_DONE; }));
    // Only the header was changed, so the blocks still hold the bytes expected here.
    EXPECT_EQ(heard(), joined(blocks));
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// Checks the input and output functions together, then an unknown code, a short buffer and missing
// ones.
TEST(WaveErrorText, EveryCodeHasAReadableTextAndUnknownCodesNone)
{
    const MMRESULT known[] = {MMSYSERR_NOERROR,     MMSYSERR_ERROR,    MMSYSERR_BADDEVICEID, MMSYSERR_ALLOCATED,
                              MMSYSERR_INVALHANDLE, MMSYSERR_NODRIVER, MMSYSERR_NOMEM,       MMSYSERR_INVALFLAG,
                              MMSYSERR_INVALPARAM,  WAVERR_BADFORMAT,  WAVERR_STILLPLAYING,  WAVERR_UNPREPARED};
    std::vector<std::string> seen;
    for (MMRESULT code : known) {
        for (auto get : {&waveOutGetErrorText, &waveInGetErrorText}) {
            char text[256];
            // The filler makes sure that the text and its terminating zero come from the call and
            // not from a buffer that happened to be zero.
            std::memset(text, 'x', sizeof text);
            ASSERT_EQ(get(code, text, sizeof text), MMSYSERR_NOERROR) << code;
            EXPECT_GT(std::strlen(text), 10u) << code;
            seen.emplace_back(text);
        }
    }
    // Equal texts must be neighbours before duplicates can be dropped. 12 codes asked twice give
    // 24 texts, and 12 may remain: both functions agree on a code, and no two codes share a text.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()) - seen.begin(), std::ptrdiff_t(std::size(known)))
        << "one text per code";

    // The old text must be cleared when the code is unknown, so a caller that ignores the result
    // shows nothing stale.
    char text[100] = "old";
    EXPECT_EQ(waveOutGetErrorText(12345, text, sizeof text), MMSYSERR_BADERRNUM);
    EXPECT_STREQ(text, "");
    char small[10];
    ASSERT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, small, sizeof small), MMSYSERR_NOERROR);
    EXPECT_EQ(std::strlen(small), 9u) << "cut to the buffer, with its terminating zero";
    EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, nullptr, 100), MMSYSERR_INVALPARAM);
    // With a size of zero there is no room even for the terminator, so the call is refused and not
    // cut short.
    EXPECT_EQ(waveOutGetErrorText(WAVERR_BADFORMAT, small, 0), MMSYSERR_INVALPARAM);
}

}  // namespace
