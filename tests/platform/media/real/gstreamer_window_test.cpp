// The GStreamer engine through the handle functions, on media files made by the test: lengths,
// the position in real time, pause, seek, the end of a medium, and what it never decodes.

#include "tests/platform/media/media_fixture.h"

#include "tests/support/fifo_and_device.h"

#include "platform/media/detail/gst_video_skip.h"
#include "platform/media/detail/gst_window.h"
#include "platform/media/gstreamer_engine.h"
#include "platform/media/media_window.h"

#include <gtest/gtest.h>

#include <iterator>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace media = platform::media;
using media::MediaHandle;
using namespace media_test;  // the files, the event loop and the clock of media_fixture.h

namespace {

constexpr std::uint32_t kStyle = 0xC00A;

class GstreamerWindowTest : public ::testing::Test {
protected:
    void SetUp() override { media_test::ensureApplication(); }
    void TearDown() override
    {
        for (MediaHandle h : opened)
            media::close(h);
    }
    MediaHandle open(const std::string& path)
    {
        EXPECT_TRUE(media::registerClass());
        const MediaHandle h = media::create(this, kStyle, path);
        media::setTimeFormat(h, "ms");
        opened.push_back(h);
        return h;
    }

    media_test::MediaFiles files;
    std::vector<MediaHandle> opened;
};

TEST_F(GstreamerWindowTest, LengthIsWhatTheFfmpegToolsMeasure)
{
    // ffprobe's figure for an MP3 counts the encoder's padding frames (5.040 s for these 5 s of
    // sound); what plays is the decoded sound, which ffmpeg measures without them.
    struct Case {
        std::string name, path;
        std::int32_t reference;
    };
    const std::vector<Case> cases = {
        {"wav", files.wav(), media_test::ffprobeLengthMs(files.wav())},
        {"mp3", files.mp3(), media_test::decodedLengthMs(files.mp3())},
        {"avi", files.avi(), media_test::ffprobeLengthMs(files.avi())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.reference, 4900);
        const MediaHandle h = open(c.path);
        EXPECT_NEAR(media::getLength(h), c.reference, 30);
        EXPECT_EQ(media::getPosition(h), 0);
    }
}

TEST_F(GstreamerWindowTest, WhatCannotBeOpenedGivesAHandleOfLengthZeroThatNeverPlaysAndSaysWhy)
{
    const std::string noise = files.path("noise.mp3");  // random bytes under a sound's name
    {
        std::ofstream out(noise, std::ios::binary);
        std::uint32_t x = 12345;
        for (int i = 0; i < 20000; ++i) {
            x = x * 1664525u + 1013904223u;
            out.put(static_cast<char>(x >> 24));
        }
    }
    const std::string empty = files.path("empty.mp3");
    std::ofstream(empty).close();
    const std::string silentFilm = files.path("silent.avi");  // a picture and no sound
    media_test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "testsrc=duration=1:size=160x120:rate=10", "-c:v", "mpeg4", silentFilm});
    struct Case {
        std::string path, reason;
    };
    for (const Case& c : {Case{noise, "Could not determine type of stream."}, Case{empty, "Stream contains no data."},
                          Case{files.text(), "Could not determine type of stream."},
                          Case{silentFilm, "it has no sound, only a picture (which this player never shows)"},
                          Case{files.path("missing.mp3"), "Resource not found."}, Case{"", "no file was named"}}) {
        SCOPED_TRACE(c.path);
        const MediaHandle h = open(c.path);
        EXPECT_NE(h, media::kNullMedia);
        EXPECT_EQ(media::getError(h), c.reason);
        EXPECT_EQ(media::getLength(h), 0);
        media::play(h);
        pumpFor(200);
        EXPECT_EQ(media::getPosition(h), 0);
        media::seek(h, 1000);
        EXPECT_EQ(media::getPosition(h), 0);
    }
}

// A format that no installed plugin decodes (here FLAC, its two decoders taken out of the
// registry) names the missing decoder and the Debian packages that bring one.
TEST_F(GstreamerWindowTest, AFormatNoPluginDecodesNamesThePluginAndItsPackage)
{
    const std::string flac = files.path("tone.flac");
    media_test::run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=1", "-c:a", "flac", flac});
    media::close(open(files.wav()));  // starts GStreamer
    std::vector<GstPluginFeature*> removed;
    for (const char* name : {"flacdec", "avdec_flac"}) {
        if (GstPluginFeature* f = gst_registry_lookup_feature(gst_registry_get(), name)) {
            gst_registry_remove_feature(gst_registry_get(), f);  // the registry's reference goes; ours stays
            removed.push_back(f);
        }
    }
    ASSERT_FALSE(removed.empty());
    const MediaHandle h = open(flac);
    const std::string reason = media::getError(h);
    for (GstPluginFeature* f : removed) {
        gst_registry_add_feature(gst_registry_get(), f);
        gst_object_unref(f);
    }
    EXPECT_NE(reason.find("no installed plugin decodes it (Free Lossless Audio Codec (FLAC) decoder)"),
              std::string::npos)
        << reason;
    EXPECT_NE(reason.find("gstreamer1.0-plugins-good"), std::string::npos) << reason;
    EXPECT_EQ(media::getError(open(flac)), "") << "the decoders are back";
}

// A stream whose header gives no length (speech from espeak-ng through lame at 32 kbit/s) opens
// with none; the length comes while it plays, and its end is its end-of-stream.
TEST_F(GstreamerWindowTest, ALengthKnownLateComesWhilePlayingAndTheEndIsTheEndOfStream)
{
    const std::string speech = files.speechMp3();
    const std::int32_t reference = media_test::decodedLengthMs(speech);
    const MediaHandle h = open(speech);
    EXPECT_EQ(media::getError(h), "");
    media::play(h);
    EXPECT_TRUE(eventuallyPumping([&] { return media::getLength(h) > 0; }, Millis(2000))) << "no length while playing";
    EXPECT_NEAR(media::getLength(h), reference, 100);
    EXPECT_FALSE(media::isAtEnd(h));
    EXPECT_TRUE(eventuallyPumping([&] { return media::isAtEnd(h); }, Millis(reference + 2000)));
    EXPECT_EQ(media::getPosition(h), media::getLength(h));
    media::seek(h, 0);
    EXPECT_FALSE(media::isAtEnd(h)) << "a seek leaves the end";
}

TEST_F(GstreamerWindowTest, PositionRunsInRealTimeWhilePlayingAndHoldsWhilePausedOrStopped)
{
    const MediaHandle h = open(files.wav());
    media::play(h);
    pumpFor(300);
    const std::int32_t p1 = media::getPosition(h);
    const auto t1 = Clock::now();
    pumpFor(1000);
    const std::int32_t p2 = media::getPosition(h);
    const std::int64_t wall = msSince(t1);
    EXPECT_GT(p1, 0);
    EXPECT_NEAR(p2 - p1, wall, 250) << "the position should follow the wall clock";

    media::pause(h);
    const std::int32_t held = media::getPosition(h);
    EXPECT_NEAR(held, p2, 150);
    pumpFor(500);
    EXPECT_EQ(media::getPosition(h), held) << "paused";

    media::resume(h);
    pumpFor(500);
    const std::int32_t resumed = media::getPosition(h);
    EXPECT_GT(resumed, held + 200);
    EXPECT_LT(resumed, held + 800);

    media::stop(h);
    const std::int32_t stopped = media::getPosition(h);
    media::resume(h);  // a stopped window is not resumed
    pumpFor(400);
    EXPECT_EQ(media::getPosition(h), stopped) << "stopped";
    media::play(h);  // play goes on from where it stopped
    pumpFor(400);
    EXPECT_GT(media::getPosition(h), stopped + 150);
}

TEST_F(GstreamerWindowTest, SeekMovesThereAndStops)
{
    const MediaHandle h = open(files.mp3());
    const std::int32_t length = media::getLength(h);
    media::play(h);
    pumpFor(300);

    media::seek(h, 2500);
    EXPECT_EQ(media::getPosition(h), 2500);
    pumpFor(300);
    EXPECT_EQ(media::getPosition(h), 2500) << "a seek stops the window";

    media::play(h);
    pumpFor(500);
    const std::int32_t after = media::getPosition(h);
    EXPECT_GT(after, 2500 + 200);
    EXPECT_LT(after, 2500 + 900);

    media::seek(h, -1);
    EXPECT_EQ(media::getPosition(h), 0);
    media::seek(h, length + 10000);
    EXPECT_EQ(media::getPosition(h), length);
}

TEST_F(GstreamerWindowTest, AtTheEndTheWindowStopsWithThePositionAtTheLength)
{
    for (const std::string& path : {files.wav(), files.mp3(), files.avi()}) {
        SCOPED_TRACE(path);
        const MediaHandle h = open(path);
        const std::int32_t length = media::getLength(h);
        ASSERT_GT(length, 0);
        media::seek(h, length - 600);
        media::play(h);
        EXPECT_TRUE(eventuallyPumping([&] { return media::getPosition(h) == length; }, Millis(3000)))
            << "position " << media::getPosition(h) << " of " << length;
        pumpFor(300);
        EXPECT_EQ(media::getPosition(h), length);
        media::play(h);  // nothing is left to play
        pumpFor(300);
        EXPECT_EQ(media::getPosition(h), length);

        media::seek(h, 0);  // what the end of a medium with repeat does
        media::play(h);
        pumpFor(400);
        EXPECT_GT(media::getPosition(h), 150);
        EXPECT_LT(media::getPosition(h), 1000);
    }
}

// Damaged FLAC files made with sox and byte flips: frames whose sync is destroyed past the
// first 40 % are errors the decoder plays on through to an end, with no error; a stream header
// flipped in its block size is an error that says why, and the medium never counts as playing.
TEST_F(GstreamerWindowTest, DamagedFlacPlaysOnThroughWhatItCanAndSaysWhyWhenItCannot)
{
    const std::string clean = files.path("tone.flac");
    media_test::run({"sox", "-n", "-r", "44100", "-c", "2", clean, "synth", "3", "sine", "440"});
    std::ifstream in(clean, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 1000u);

    std::string frames = bytes;  // every frame header after the first 40 % damaged
    for (std::size_t i = frames.size() * 4 / 10; i + 3 < frames.size(); ++i)
        if (static_cast<unsigned char>(frames[i]) == 0xFF &&
            (static_cast<unsigned char>(frames[i + 1]) & 0xFE) == 0xF8) {
            frames[i + 2] = char(~frames[i + 2]);
            frames[i + 3] = char(~frames[i + 3]);
        }
    std::string header = bytes;  // the stream header's block size
    header[6] = char(~header[6]);
    const std::string damagedFrames = files.path("frames.flac"), damagedHeader = files.path("header.flac");
    std::ofstream(damagedFrames, std::ios::binary) << frames;
    std::ofstream(damagedHeader, std::ios::binary) << header;

    const MediaHandle h = open(damagedFrames);
    EXPECT_EQ(media::getError(h), "");
    media::play(h);
    EXPECT_TRUE(eventuallyPumping([&] { return media::isAtEnd(h) || media::failedOnItsOwn(h); }, Millis(6000)));
    EXPECT_TRUE(media::isAtEnd(h));
    EXPECT_FALSE(media::failedOnItsOwn(h)) << media::getError(h);

    const MediaHandle bad = open(damagedHeader);
    EXPECT_EQ(media::getError(bad), "Could not decode stream.");
    media::play(bad);
    pumpFor(300);
    EXPECT_EQ(media::getPlayState(bad), media::PlayState::stopped);
}

// A FIFO or a folder is no medium: the window says so at once instead of waiting in the
// source's open for a writer that may never come.
TEST_F(GstreamerWindowTest, AFifoOrAFolderIsRefusedWithoutWaiting)
{
    const std::string fifo = files.path("pipe.mp3"), folder = files.path("album.mp3");
    ASSERT_TRUE(testsupport::makeFifo(fifo));
    std::filesystem::create_directory(folder);
    const testsupport::FifoUnblocker guard({fifo});
    const MediaHandle p = open(fifo);
    const MediaHandle f = open(folder);
    EXPECT_FALSE(guard.blocked()) << "the window waited on the FIFO";
    EXPECT_EQ(media::getError(p), "it is not a regular file (a FIFO or a device)");
    EXPECT_EQ(media::getError(f), "it is a folder");
    EXPECT_EQ(media::getLength(p), 0);
}

TEST_F(GstreamerWindowTest, ThePlayStateIsWhatTheSoundDoesAndAPlayAtTheEndReachesTheEnd)
{
    using media::PlayState;
    const MediaHandle h = open(files.mp3());
    const std::int32_t length = media::getLength(h);
    EXPECT_EQ(media::getPlayState(h), PlayState::stopped);
    media::play(h);
    EXPECT_EQ(media::getPlayState(h), PlayState::playing);
    media::pause(h);
    EXPECT_EQ(media::getPlayState(h), PlayState::paused);
    media::resume(h);
    EXPECT_EQ(media::getPlayState(h), PlayState::playing);
    media::stop(h);
    EXPECT_EQ(media::getPlayState(h), PlayState::stopped);
    media::play(h);
    media::seek(h, 1000);  // a seek stops
    EXPECT_EQ(media::getPlayState(h), PlayState::stopped);

    // Sought to the very end, then told to play: nothing is left, and that is the end.
    media::seek(h, length + 1000);
    EXPECT_FALSE(media::isAtEnd(h));
    media::play(h);
    EXPECT_TRUE(media::isAtEnd(h));
    EXPECT_EQ(media::getPlayState(h), PlayState::stopped);
    EXPECT_EQ(media::getPosition(h), length);

    // Played to its end.
    media::seek(h, length - 300);
    media::play(h);
    EXPECT_TRUE(eventuallyPumping([&] { return media::isAtEnd(h); }, Millis(3000)));
    EXPECT_EQ(media::getPlayState(h), PlayState::stopped);
    EXPECT_EQ(media::getPlayState(media::kNullMedia), PlayState::stopped);
}

TEST_F(GstreamerWindowTest, TheTagsAreTheMediumsOwn)
{
    const std::string tagged = files.path("tagged.mp3");
    media_test::run({"lame", "--quiet", "--tt", "Über den Wolken", "--ta", "Die Künstlerin", "--tl", "Das Album",
                     files.wav(), tagged});
    const MediaHandle h = open(tagged);
    EXPECT_EQ(media::getTags(h), (media::MediaTags{"Über den Wolken", "Die Künstlerin", "Das Album"}));
    EXPECT_EQ(media::getPath(h), tagged);
    // Untagged: nothing said.
    EXPECT_EQ(media::getTags(open(files.wav())), media::MediaTags{});
    EXPECT_EQ(media::getTags(media::kNullMedia), media::MediaTags{});
    EXPECT_EQ(media::getPath(media::kNullMedia), "");
}

TEST_F(GstreamerWindowTest, TheEndIsFoundWithoutTheEventLoopRunning)
{
    // The main window asks for the position from its timer; the answer must not wait for the
    // bus watch to have run.
    const MediaHandle h = open(files.wav());
    const std::int32_t length = media::getLength(h);
    media::seek(h, length - 300);
    media::play(h);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_EQ(media::getPosition(h), length);
}

TEST_F(GstreamerWindowTest, AClosedHandleDoesNothingAndGivesZero)
{
    const MediaHandle h = open(files.wav());
    media::play(h);
    pumpFor(200);
    media::close(h);
    EXPECT_EQ(media::getLength(h), 0);
    EXPECT_EQ(media::getPosition(h), 0);
    media::play(h);
    media::seek(h, 1000);
    media::setVolume(h, 1000);
    media::pause(h);
    media::resume(h);
    media::stop(h);
    media::close(h);
    EXPECT_EQ(media::getPosition(h), 0);
}

TEST_F(GstreamerWindowTest, OwnersCloseTheirPlayingWindows)
{
    const int owner = 0;
    const MediaHandle a = media::create(&owner, kStyle, files.wav());
    const MediaHandle b = media::create(&owner, kStyle, files.mp3());
    media::play(a);
    media::play(b);
    pumpFor(200);
    media::closeAllOf(&owner);
    EXPECT_EQ(media::getLength(a), 0);
    EXPECT_EQ(media::getLength(b), 0);
}

TEST(GstreamerVideoSkip, DecodersOfPicturesAreSkippedAndSoundDecodersKept)
{
    media::registerClass();
    media_test::ensureApplication();
    media::close(media::create(nullptr, 0, ""));  // starts GStreamer
    struct Case {
        const char* factory;
        bool picture;
    };
    for (const Case c :
         {Case{"avdec_mpeg4", true}, Case{"avdec_h264", true}, Case{"jpegdec", true}, Case{"pngdec", true},
          Case{"mpg123audiodec", false}, Case{"avdec_mp3", false}, Case{"wavparse", false}, Case{"avidemux", false}}) {
        SCOPED_TRACE(c.factory);
        GstElementFactory* factory = gst_element_factory_find(c.factory);
        ASSERT_NE(factory, nullptr) << "GStreamer has no " << c.factory;
        EXPECT_EQ(media::detail::decodesPicture(factory), c.picture);
        gst_object_unref(factory);
    }
}

TEST(GstreamerVideoSkip, AnAviIsPlayedWithoutDecodingItsPicture)
{
    media_test::ensureApplication();
    media_test::MediaFiles files;
    auto window = media::gstreamerEngine().open({nullptr, kStyle, files.avi()});
    auto* gst = dynamic_cast<media::detail::GstMediaWindow*>(window.get());
    ASSERT_NE(gst, nullptr);
    ASSERT_TRUE(gst->playable()) << gst->lastError();
    window->play();
    pumpFor(300);
    const std::vector<std::string> elements = gst->elementFactories();
    std::string all;
    for (const std::string& name : elements)
        all += name + " ";
    SCOPED_TRACE(all);
    EXPECT_NE(std::find(elements.begin(), elements.end(), "avidemux"), elements.end());
    // The MP3 sound is decoded by plugins-good's mpg123 decoder, preferred over gst-libav's.
    EXPECT_NE(std::find(elements.begin(), elements.end(), "mpg123audiodec"), elements.end());
    for (const std::string& name : elements) {
        GstElementFactory* factory = gst_element_factory_find(name.c_str());
        ASSERT_NE(factory, nullptr);
        EXPECT_FALSE(media::detail::decodesPicture(factory)) << name << " decodes the picture";
        EXPECT_FALSE(gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_SINK |
                                                                   GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO))
            << name << " is a video sink";
        gst_object_unref(factory);
    }
    EXPECT_GT(window->positionMs(), 0);
    window->close();
}

}  // namespace
