// The record/play pipe on the virtual device with a driven clock.

#include "sound/Pipe.h"

#include "sound_test_util.h"
#include "virtual_audio.h"

#include "platform/ui/recording_prompt.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <sys/time.h>

using namespace soundtest;

namespace {

class TestPipe : public CPipe {
public:
    // Counts the buffers written, so that a test can wait for the recording thread.
    TestPipe() { m_recorder.m_callback = &TestPipe::CountingRecordCallback; }
    ~TestPipe() override { Shutdown(); }  // OnPlayEnd uses members of this class

    static void CountingRecordCallback(CBuffer* buffer, void* owner)
    {
        RecordCallback(buffer, owner);
        ++static_cast<TestPipe*>(owner)->written;
    }
    bool waitForWritten(int count)
    {
        return eventually([&] { return written.load() >= count; });
    }
    void OnPlayEnd() override
    {
        ++playEnds;
        onWindowThread = std::this_thread::get_id() == testThread;
    }
    CSoundIn& recorder() { return m_recorder; }
    CSoundOut& player() { return m_player; }

    std::atomic<int> written{0};
    std::atomic<int> playEnds{0};
    std::atomic<bool> onWindowThread{false};
    const std::thread::id testThread = std::this_thread::get_id();
};

class PipeTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        prefix = (dir / "song.wav").string();
    }
    std::string recording() const { return prefix + "rec.pcm"; }

    VirtualAudio audio;
    platform::ui::RecordingPrompt prompt;
    std::string prefix;
};

// The file's samples after the 46-byte header, with its sizes checked.
Bytes recordedSamples(const std::string& path)
{
    const Bytes file = readBytes(path);
    if (file.size() < 46) {
        ADD_FAILURE() << path << " has " << file.size() << " bytes";
        return {};
    }
    EXPECT_EQ(getLe32(file, 4), file.size() - 8);
    EXPECT_EQ(getLe32(file, 42), file.size() - 46);
    return Bytes(file.begin() + 46, file.end());
}

}  // namespace

TEST_F(PipeTest, RecordsToThePrefixedPathAndPlaysItAllBack)
{
    TestPipe pipe;
    pipe.m_pathPrefix = prefix;
    EXPECT_EQ(pipe.RecordingPath(), dir.string() + "/song.wavrec.pcm");
    pipe.StartRecording();
    ASSERT_TRUE(pipe.recorder().IsRecording());
    audio.capture(3500);
    ASSERT_TRUE(pipe.waitForWritten(3));
    pipe.StopRecording();

    // Whole buffers only: the half buffer before the stop is not in the file.
    const Bytes data = recordedSamples(recording());
    ASSERT_EQ(data.size(), 3u * 2000u);
    EXPECT_TRUE(isTone(samples16(data)));

    pipe.StartPlayback();
    ASSERT_TRUE(pipe.player().IsPlaying() || pipe.playEnds.load() > 0);
    EXPECT_EQ(audio.backend.record(Direction::playback).format.rateHz, 22050u);
    audio.playToTheEnd(data.size() / 2);
    ASSERT_TRUE(pipe.player().WaitUntilIdle(5000));
    const auto heard = audio.backend.record(Direction::playback).heardBytes;
    EXPECT_EQ(heard.size(), data.size());
    EXPECT_TRUE(heard == data);
    EXPECT_EQ(pipe.playEnds.load(), 1);
    // The three fills of Start took the whole file: the end was found by the playback thread.
    EXPECT_FALSE(pipe.onWindowThread.load());
    EXPECT_TRUE(prompt.texts().empty());

    pipe.StopPlayback();  // after the end: nothing left to stop
    EXPECT_EQ(pipe.playEnds.load(), 1);
}

TEST_F(PipeTest, ATakeThatCannotStartSaysWhyOnceAndLeavesThePreviousTake)
{
    struct Case {
        const char* name;
        std::string prefix;
        bool noInputDevice;
        std::string text;
    };
    const std::string inFolder = (dir / "folder" / "x").string();
    const std::string missing = (dir / "missing" / "x").string();
    const Case cases[] = {
        {"no input device", prefix, true, "No sound input device: virtual device: cannot be opened (injected failure)"},
        {"a folder in the file's place", inFolder, false,
         "Unable to open file '" + inFolder + "rec.pcm': Is a directory"},
        {"no such folder", missing, false, "Unable to open file '" + missing + "rec.pcm': No such file or directory"},
    };
    std::filesystem::create_directories(dir / "folder" / "xrec.pcm");
    const Bytes previous = Bytes(100, 7);
    writeBytes(recording(), previous);
    TestPipe pipe;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        audio.backend.setOpenFailure(c.noInputDevice ? std::optional(platform::audio::DeviceStatus::no_device)
                                                     : std::nullopt);
        pipe.m_pathPrefix = c.prefix;
        EXPECT_FALSE(pipe.StartRecording());
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.text});
        EXPECT_FALSE(pipe.recorder().IsRecording());
        EXPECT_FALSE(pipe.recorder().IsDeviceOpen());
        pipe.StopRecording();
        EXPECT_EQ(prompt.texts().size(), 1u);
        EXPECT_EQ(readBytes(recording()), previous);
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder" / "xrec.pcm"));
    // The device opens before the file is made: only the two file failures opened it.
    EXPECT_EQ(audio.backend.openedCount(Direction::capture), 2u);
}

// The file's last modification, as its kept name says it: local time, to the second.
static std::string stampOf(std::time_t t)
{
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

static void setModified(const std::string& path, std::time_t t)
{
    const struct timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

TEST_F(PipeTest, ANewTakeKeepsThePreviousOnesUnderTheTimeTheyWereMade)
{
    const std::time_t made = 1700000000;  // a time in the past, whatever the time zone
    const std::string kept = prefix + "rec-" + stampOf(made) + ".pcm";
    const Bytes first(100, 1);
    const Bytes second(100, 2);
    const Bytes third(100, 3);
    // A name already taken is never replaced: the next free number is taken.
    writeBytes(kept, third);
    TestPipe pipe;
    pipe.m_pathPrefix = prefix;
    for (const Bytes& previous : {first, second}) {
        writeBytes(recording(), previous);
        setModified(recording(), made);
        ASSERT_TRUE(pipe.StartRecording());
        audio.capture(1000);
        ASSERT_TRUE(pipe.waitForWritten(1));
        pipe.StopRecording();
        pipe.written = 0;
    }
    EXPECT_EQ(readBytes(kept), third);
    EXPECT_EQ(readBytes(prefix + "rec-" + stampOf(made) + "-2.pcm"), first);
    EXPECT_EQ(readBytes(prefix + "rec-" + stampOf(made) + "-3.pcm"), second);
    EXPECT_EQ(recordedSamples(recording()).size(), 2000u);  // the newest take has the name
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(PipeTest, APreviousTakeThatCannotBeMovedStopsTheTakeWithAMessage)
{
    // Its kept name would be longer than a file name may be.
    const std::string longPrefix = (dir / std::string(240, 'a')).string();
    const std::string previous = longPrefix + "rec.pcm";
    writeBytes(previous, Bytes(100, 7));
    setModified(previous, 1700000000);
    TestPipe pipe;
    pipe.m_pathPrefix = longPrefix;
    EXPECT_FALSE(pipe.StartRecording());
    EXPECT_FALSE(pipe.recorder().IsRecording());
    const auto shown = prompt.texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("Unable to rename file '" + previous + "' to '" + longPrefix + "rec-", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("': File name too long"), std::string::npos) << shown[0];
    EXPECT_EQ(readBytes(previous), Bytes(100, 7));
}

TEST_F(PipeTest, AnInputDeviceThatGoesAwayEndsTheTakeWithAMessageAndAWholeFile)
{
    TestPipe pipe;
    pipe.m_pathPrefix = prefix;
    audio.backend.setTransferFailureAfter(4500);  // in the fifth buffer
    ASSERT_TRUE(pipe.StartRecording());
    audio.capture(4500);
    audio.backend.advanceFrames(250);  // the read that fails
    ASSERT_TRUE(prompt.waitForMessages(1, 5000));
    ASSERT_TRUE(eventually([&] { return !pipe.recorder().IsDeviceOpen(); }));
    EXPECT_FALSE(pipe.recorder().IsRecording());
    pipe.StopRecording();
    const auto shown = prompt.texts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("The recording stopped. The sound input device cannot record: ", 0), 0u) << shown[0];
    // Everything captured before the loss, the part of the last buffer included.
    const Bytes data = recordedSamples(recording());
    EXPECT_EQ(data.size(), 4500u * 2);
    EXPECT_TRUE(isTone(samples16(data)));
}

// The output goes away while the take plays back (the sound server ended): the playback ends as
// at the take's end (OnPlayEnd, so the button reads Rec again) and one box says why.
TEST_F(PipeTest, AnOutputThatGoesAwayEndsThePlaybackWithOneBox)
{
    TestPipe pipe;
    pipe.m_pathPrefix = prefix;
    ASSERT_TRUE(pipe.StartRecording());
    audio.capture(20000);
    ASSERT_TRUE(pipe.waitForWritten(10));
    pipe.StopRecording();
    audio.backend.setTransferFailureAfter(3000);
    pipe.StartPlayback();
    ASSERT_TRUE(eventually([&] {
        audio.backend.advanceMs(10);
        return pipe.playEnds.load() > 0;
    }));
    ASSERT_TRUE(prompt.waitForMessages(1, 5000));
    ASSERT_TRUE(pipe.player().WaitUntilIdle(5000));
    EXPECT_EQ(prompt.texts(),
              std::vector<std::string>{"No sound output device: virtual device: write failed (injected failure)"});
    EXPECT_EQ(pipe.playEnds.load(), 1);
    EXPECT_FALSE(pipe.player().IsPlaying());
    pipe.StopPlayback();
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(PipeTest, PlaybackWithoutAReadableRecording)
{
    struct Case {
        const char* name;
        bool makeFile;
        std::vector<std::string> texts;
    };
    // Each names the file, and the reason where the system gives one.
    const std::string unable = "Unable to open file '" + recording() + "'";
    for (const Case& c : {Case{"no file", false, {unable + ": No such file or directory"}},
                          Case{"not RIFF WAVE", true, {"Error descending into file", unable}}}) {
        SCOPED_TRACE(c.name);
        prompt.clear();
        if (c.makeFile) writeBytes(recording(), Bytes(100, 'x'));
        TestPipe pipe;
        pipe.m_pathPrefix = prefix;
        pipe.StartPlayback();
        EXPECT_EQ(prompt.texts(), c.texts);
        EXPECT_EQ(pipe.playEnds.load(), 1);
        EXPECT_TRUE(pipe.onWindowThread.load());
        EXPECT_EQ(audio.backend.openedCount(Direction::playback), 0u);
        pipe.StopPlayback();
        EXPECT_EQ(pipe.playEnds.load(), 1);
    }
}

// A file that cannot grow past 10000 bytes stands for a full disk.
TEST_F(PipeTest, AWriteFailureEndsTheRecordingOnceAndLeavesAWholeFile)
{
    TestPipe pipe;
    pipe.m_pathPrefix = prefix;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    pipe.StartRecording();
    ASSERT_TRUE(pipe.recorder().IsRecording());
    // The writer's 8 KiB buffer: the second flush, with the ninth buffer, fails.
    audio.capture(9000);
    ASSERT_TRUE(prompt.waitForMessages(1, 5000));
    // The recording ends by itself on the recording thread; the device closes.
    ASSERT_TRUE(eventually([&] { return !pipe.recorder().IsDeviceOpen(); }));
    EXPECT_FALSE(pipe.recorder().IsRecording());
    EXPECT_EQ(pipe.recorder().QueuedBuffers(), 0);
    EXPECT_FALSE(audio.backend.record(Direction::capture).open);
    audio.backend.advanceFrames(3000);
    ASSERT_TRUE(audio.backend.waitUntilSettled());

    pipe.StopRecording();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    std::signal(SIGXFSZ, SIG_DFL);
    const auto shown = prompt.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Unable to write to file '" + recording() + "': File too large");
    EXPECT_EQ(shown[0].style, platform::ui::MB_OK | platform::ui::MB_ICONEXCLAMATION);

    // Complete up to the last whole flush, with true sizes, and readable: the 46-byte header
    // (flushed when the file was made) and one full 8 KiB buffer reached the file.
    const Bytes data = recordedSamples(recording());
    EXPECT_EQ(data.size(), 8192u);
    EXPECT_TRUE(isTone(samples16(data)));
    {
        CSoundFile reader(recording(), nullptr);
        ASSERT_TRUE(reader.IsReady());
        Bytes back(10000);
        CBuffer b(back.data(), 10000);
        ASSERT_TRUE(reader.Read(&b));
        EXPECT_EQ(b.m_length, 8192);
    }

    // The next recording works.
    pipe.StartRecording();
    ASSERT_TRUE(pipe.recorder().IsRecording());
    audio.capture(1000);
    ASSERT_TRUE(pipe.waitForWritten(10));
    pipe.StopRecording();
    EXPECT_EQ(recordedSamples(recording()).size(), 2000u);
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(PipeTest, ClosingDuringARecordingLeavesACompleteFile)
{
    {
        TestPipe pipe;
        pipe.m_pathPrefix = prefix;
        pipe.StartRecording();
        audio.capture(2000);
        ASSERT_TRUE(pipe.waitForWritten(2));
    }
    const Bytes data = recordedSamples(recording());
    EXPECT_EQ(data.size(), 4000u);
    EXPECT_TRUE(isTone(samples16(data)));
}

TEST_F(PipeTest, ClosingDuringAPlaybackStopsEverything)
{
    {
        CSoundBase format;
        CSoundFile writer(recording(), format.GetFormat());
        Bytes data(40000, 7);
        CBuffer b(data.data(), 40000);
        ASSERT_TRUE(writer.Write(&b));
    }
    {
        TestPipe pipe;
        pipe.m_pathPrefix = prefix;
        pipe.StartPlayback();
        ASSERT_TRUE(pipe.player().IsPlaying());
        audio.backend.advanceFrames(300);
    }
    const auto rec = audio.backend.record(Direction::playback);
    EXPECT_FALSE(rec.open);
    EXPECT_LT(rec.heardBytes.size(), 40000u);
}
