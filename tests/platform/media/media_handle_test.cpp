// The handle registry: null, closed and stale handles reach no window; owners close their windows.

#include "platform/media/media_window.h"
#include "platform/media/scripted_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace media = platform::media;
using media::MediaCall;
using media::MediaHandle;
using media::MediaOp;

namespace {

// A command with its other arguments already fixed, so a loop can send it to any handle; the name
// goes into the failure trace.
struct Operation {
    const char* name;
    std::function<void(MediaHandle)> call;
};

const std::vector<Operation>& everyCommand()
{
    // The lambdas throw away whatever a command returns: these tests look only at what reaches a
    // window.
    static const std::vector<Operation> ops = {
        {"showMaximized", [](MediaHandle h) { media::showMaximized(h); }},
        {"repaint", [](MediaHandle h) { media::repaint(h); }},
        {"setTimeFormat", [](MediaHandle h) { media::setTimeFormat(h, "ms"); }},
        {"setVolume", [](MediaHandle h) { media::setVolume(h, 2000); }},
        {"setActiveTimer", [](MediaHandle h) { media::setActiveTimer(h, 500); }},
        {"play", [](MediaHandle h) { media::play(h); }},
        {"seek", [](MediaHandle h) { media::seek(h, 1200); }},
        {"stop", [](MediaHandle h) { media::stop(h); }},
        {"pause", [](MediaHandle h) { media::pause(h); }},
        {"resume", [](MediaHandle h) { media::resume(h); }},
        {"close", [](MediaHandle h) { media::close(h); }},
    };
    return ops;
}

class MediaHandleTest : public ::testing::Test {
protected:
    // Files without a length of their own are 4000 ms long in this engine, which is the figure the
    // tests below expect.
    MediaHandleTest() { engine.setDefaultLength(4000); }

    media::ScriptedMediaEngine engine;
    // Declared after the engine because it refers to it: members are destroyed in reverse order,
    // so the previous engine is back before this one goes away.
    media::ScopedMediaEngine use{engine};
};

// Sends the whole command table to three kinds of handle that name no open window, then checks
// that the records of a live and a closed window did not change.
TEST_F(MediaHandleTest, NullClosedAndUnknownHandlesReachNoWindowAndQueriesGiveZero)
{
    const int owner = 0;
    const MediaHandle live = media::create(&owner, 0, "/m/live.mp3");
    const MediaHandle closed = media::create(&owner, 0, "/m/closed.mp3");
    media::close(closed);
    // The engine lists its windows in the order they were created and keeps the closed ones, so
    // index 1 is still readable after the close.
    media::ScriptedMediaWindow& liveWindow = *engine.windows()[0];
    media::ScriptedMediaWindow& closedWindow = *engine.windows()[1];
    liveWindow.setPosition(700);
    // Taken after the close, so that whatever the close itself recorded is part of the baseline.
    const std::size_t closedCalls = closedWindow.calls().size();

    // live + 1000 stands for a number the registry has not given out in this test.
    for (MediaHandle h : {media::kNullMedia, closed, MediaHandle(live + 1000)}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(media::getLength(h), 0);
        EXPECT_EQ(media::getPosition(h), 0);
        for (const Operation& op : everyCommand()) {
            SCOPED_TRACE(op.name);
            op.call(h);
        }
    }
    // The record can be expected empty although the position was set above: setPosition acts on
    // the script side and is not a recorded command.
    EXPECT_TRUE(liveWindow.calls().empty()) << "a command for another handle reached this window";
    EXPECT_EQ(closedWindow.calls().size(), closedCalls);
    EXPECT_EQ(media::getLength(live), 4000);
    // The live window still answers with its own values, so the zeros above came from the handles
    // and not from the engine.
    EXPECT_EQ(media::getPosition(live), 700);
    media::close(live);
}

TEST_F(MediaHandleTest, CreateOpensThroughTheCurrentEngineWithWhatTheCallerGave)
{
    engine.setLength("/m/a.wav", 3500);
    const int owner = 0;
    const std::uint32_t style =
        media::MCIWNDF_NOOPEN | media::MCIWNDF_NOERRORDLG | media::MCIWNDF_NOMENU | media::MCIWNDF_NOPLAYBAR;
    // Pins the combined value of the four flags; the scripted engine tests pass the same number as
    // a literal.
    EXPECT_EQ(style, 0xC00Au);
    EXPECT_TRUE(media::registerClass());
    const MediaHandle a = media::create(&owner, style, "/m/a.wav");
    const MediaHandle b = media::create(nullptr, 0, "/m/unknown.avi");

    EXPECT_NE(a, media::kNullMedia);
    EXPECT_NE(a, b);
    ASSERT_EQ(engine.windows().size(), 2u);
    const media::OpenRequest& request = engine.windows()[0]->request();
    // The parent is compared by address: the engine must receive the caller's own pointer.
    EXPECT_EQ(request.parent, &owner);
    EXPECT_EQ(request.style, style);
    EXPECT_EQ(request.path, "/m/a.wav");
    EXPECT_EQ(media::getLength(a), 3500);
    // No length was set for this path, so the default applies.
    EXPECT_EQ(media::getLength(b), 4000);

    media::setVolume(a, 2000);
    // The record must show -1 as it was asked, not the position the window makes of it.
    media::seek(a, -1);
    media::play(a);
    EXPECT_EQ(engine.windows()[0]->calls(),
              (std::vector<MediaCall>{{MediaOp::set_volume, 2000}, {MediaOp::seek, -1}, {MediaOp::play}}));
    media::close(a);
    media::close(b);
    EXPECT_TRUE(engine.windows()[0]->closed());
    // Exactly one close is recorded, so closing the second handle did not touch the first window.
    EXPECT_EQ(engine.windows()[0]->count(MediaOp::close), 1u);
}

// Each handle is closed before the next one is created, which is when a registry that recycled its
// slots would give the same number again.
TEST_F(MediaHandleTest, HandlesAreNeverReusedAfterClose)
{
    std::set<MediaHandle> seen;
    for (int i = 0; i < 50; ++i) {
        const MediaHandle h = media::create(nullptr, 0, "/m/x.mp3");
        EXPECT_NE(h, media::kNullMedia);
        // insert answers false in its second member when the handle is already in the set.
        EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " given twice";
        media::close(h);
    }
}

TEST_F(MediaHandleTest, CloseAllOfClosesExactlyTheWindowsOfThatOwner)
{
    // Both owners hold 0, so only their addresses tell them apart.
    const int hiddenControl = 0;
    const int fullScreen = 0;
    const MediaHandle a1 = media::create(&hiddenControl, 0, "/m/1.mp3");
    const MediaHandle b1 = media::create(&fullScreen, 0, "/m/2.mp3");
    // The owners' windows are interleaved, so closing a contiguous run of windows would close the
    // wrong one or miss this one.
    const MediaHandle a2 = media::create(&hiddenControl, 0, "/m/3.mp3");
    media::play(a1);
    media::play(a2);

    media::closeAllOf(&hiddenControl);

    EXPECT_TRUE(engine.windows()[0]->closed());
    EXPECT_FALSE(engine.windows()[1]->closed());
    EXPECT_TRUE(engine.windows()[2]->closed());
    // The close must also end playback, which was started above.
    EXPECT_FALSE(engine.windows()[0]->isPlaying());
    EXPECT_EQ(media::getLength(a1), 0);
    EXPECT_EQ(media::getLength(a2), 0);
    EXPECT_EQ(media::getLength(b1), 4000);
    media::closeAllOf(&hiddenControl);  // nothing left of that owner: nothing happens
    EXPECT_FALSE(engine.windows()[1]->closed());
    media::close(b1);
}

// Checks by address which engine is current at each nesting depth, and by the window counts which
// engine the creates went to.
TEST(MediaEngineSelection, ScopesNestAndPutThePreviousEngineBack)
{
    media::MediaEngine& before = media::currentEngine();
    media::ScriptedMediaEngine outer;
    media::ScriptedMediaEngine inner;
    {
        media::ScopedMediaEngine useOuter(outer);
        EXPECT_EQ(&media::currentEngine(), &outer);
        {
            media::ScopedMediaEngine useInner(inner);
            EXPECT_EQ(&media::currentEngine(), &inner);
            // Unavailability shows in registerClass; the create that follows still adds a window
            // to this engine, as the count at the end confirms.
            inner.setAvailable(false);
            EXPECT_FALSE(media::registerClass());
            media::close(media::create(nullptr, 0, "/m/in.wav"));
        }
        EXPECT_EQ(&media::currentEngine(), &outer);
        media::close(media::create(nullptr, 0, "/m/out.wav"));
    }
    EXPECT_EQ(&media::currentEngine(), &before);
    // One window in each engine: both creates went to the scope that was innermost at the time.
    EXPECT_EQ(inner.windows().size(), 1u);
    EXPECT_EQ(outer.windows().size(), 1u);
}

}  // namespace
