// The handle registry: every call looks its handle up, so null, closed and stale handles reach
// no window. The registry and the windows belong to the window thread.

#include "platform/media/media_window.h"

#include "platform/media/detail/empty_window.h"

#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace platform::media {
namespace {

// The registry is a window's only owner, and create() never stores a null window, so an entry that
// was found can be used without a further check.
struct Entry {
    const void* parent = nullptr;
    std::unique_ptr<MediaWindow> window;
    std::string path;
};

struct Registry {
    std::map<MediaHandle, Entry> windows;
    // The handle given out last, not the next one. It starts at the null handle, so the first
    // window of a run gets 1.
    MediaHandle lastHandle = kNullMedia;
};

Registry& registry()
{
    // Built at the first call and kept to the end of the run; windows still open then are
    // destroyed with it.
    static Registry r;
    return r;
}

// The pointer is borrowed and valid only until close() takes that handle out, so callers use it
// for one call and look the handle up again for the next.
MediaWindow* find(MediaHandle h)
{
    auto& windows = registry().windows;
    auto it = windows.find(h);
    return it == windows.end() ? nullptr : it->second.window.get();
}

MediaHandle nextHandle()
{
    Registry& r = registry();
    do {
        // After the greatest value comes 1, not 0, which stays the null handle. Once the count has
        // wrapped, old windows may still hold low numbers: with 1 and 2 open, the loop goes on to
        // 3.
        r.lastHandle = r.lastHandle == std::numeric_limits<MediaHandle>::max() ? 1 : r.lastHandle + 1;
    } while (r.windows.count(r.lastHandle) != 0);
    return r.lastHandle;
}

}  // namespace

bool registerClass()
{
    return currentEngine().available();
}

MediaHandle create(const void* parent, std::uint32_t style, const std::string& path)
{
    std::unique_ptr<MediaWindow> window = currentEngine().open(OpenRequest{parent, style, path});
    // Covers an engine that returns null, so the caller still gets a handle whose window can give
    // a reason.
    if (!window) window = std::make_unique<detail::EmptyMediaWindow>("the media engine opened nothing");
    const MediaHandle h = nextHandle();
    registry().windows.emplace(h, Entry{parent, std::move(window), path});
    return h;
}

void showMaximized(MediaHandle h)
{
    if (MediaWindow* w = find(h)) w->showMaximized();
}

void repaint(MediaHandle h)
{
    if (MediaWindow* w = find(h)) w->repaint();
}

void setTimeFormat(MediaHandle h, const std::string& format)
{
    if (MediaWindow* w = find(h)) w->setTimeFormat(format);
}

std::int32_t getLength(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w ? w->lengthMs() : 0;
}

std::int32_t getPosition(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w ? w->positionMs() : 0;
}

void setVolume(MediaHandle h, int level)
{
    if (MediaWindow* w = find(h)) w->setVolume(level);
}

void setActiveTimer(MediaHandle h, int periodMs)
{
    if (MediaWindow* w = find(h)) w->setActiveTimer(periodMs);
}

void setRate(MediaHandle h, double rate)
{
    if (MediaWindow* w = find(h)) w->setRate(rate);
}

void setPitch(MediaHandle h, int semitones)
{
    if (MediaWindow* w = find(h)) w->setPitch(semitones);
}

int getPitch(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w ? w->pitch() : 0;
}

void setLoop(MediaHandle h, std::int32_t fromMs, std::int32_t toMs)
{
    if (MediaWindow* w = find(h)) w->setLoop(fromMs, toMs);
}

double getRate(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w ? w->rate() : 1.0;
}

void play(MediaHandle h)
{
    if (MediaWindow* w = find(h)) w->play();
}

void seek(MediaHandle h, std::int32_t ms)
{
    if (MediaWindow* w = find(h)) w->seek(ms);
}

void stop(MediaHandle h)
{
    if (MediaWindow* w = find(h)) w->stop();
}

void pause(MediaHandle h)
{
    if (MediaWindow* w = find(h)) w->pause();
}

void resume(MediaHandle h)
{
    if (MediaWindow* w = find(h)) w->resume();
}

bool isAtEnd(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w && w->atEnd();
}

std::string getError(MediaHandle h)
{
    MediaWindow* w = find(h);
    // A stale handle gives an empty text too, so an empty text alone does not prove that the
    // medium can be played.
    return w ? w->errorText() : std::string();
}

bool failedOnItsOwn(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w && w->failedOnItsOwn();
}

bool lostItsOutput(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w && w->lostItsOutput();
}

PlayState getPlayState(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w ? w->playState() : PlayState::stopped;
}

MediaTags getTags(MediaHandle h)
{
    MediaWindow* w = find(h);
    return w ? w->tags() : MediaTags{};
}

std::string getPath(MediaHandle h)
{
    auto& windows = registry().windows;
    auto it = windows.find(h);
    return it == windows.end() ? std::string() : it->second.path;
}

std::optional<std::string> missingOutput()
{
    return currentEngine().missingOutput();
}

void close(MediaHandle h)
{
    auto& windows = registry().windows;
    auto it = windows.find(h);
    if (it == windows.end()) return;
    // Out of the registry first, so the handle is stale even while the window closes.
    std::unique_ptr<MediaWindow> window = std::move(it->second.window);
    // Only the entry goes here. The window lives on in the local pointer until this function
    // returns, so the close below still has an object to work on.
    windows.erase(it);
    window->close();
}

void closeAllOf(const void* parent)
{
    // The handles are gathered first because close() erases from the map, which would invalidate
    // the iterator of a loop still running over it.
    std::vector<MediaHandle> owned;
    for (const auto& [h, entry] : registry().windows)
        if (entry.parent == parent) owned.push_back(h);
    for (MediaHandle h : owned)
        close(h);
}

}  // namespace platform::media
