#pragma once
// The media window as the main window and the full-screen window use it: a window is addressed
// by a handle, looked up on every call, so a null, closed or stale handle is allowed everywhere:
// nothing happens and the queries give 0. Every function runs on the window thread only.
//
// The windows come from the current engine (the GStreamer engine unless a test installs another
// one with ScopedMediaEngine). The GStreamer engine starts with the first window it opens.

#include "platform/media/media_engine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform::media {

// Identifies one media window; 0 is the null handle. Handles are never reused in a run.
using MediaHandle = std::uint32_t;
inline constexpr MediaHandle kNullMedia = 0;

// Makes sure the current engine can be started; starts nothing. Cheap; call it before create().
bool registerClass();

// Opens `path` in a new window. Never shows a message: a file the engine cannot open still gives
// a handle, whose length is 0 and whose getError() says why. May block while the medium is opened (bounded by a
// time-out). `parent` is an owner key for closeAllOf(); it is never dereferenced.
MediaHandle create(const void* parent, std::uint32_t style, const std::string& path);

// No picture is ever shown: these accept any handle and change nothing that can be seen.
void showMaximized(MediaHandle h);
void repaint(MediaHandle h);

void setTimeFormat(MediaHandle h, const std::string& format);  // "ms" is the only format
std::int32_t getLength(MediaHandle h);                         // ms; 0 when nothing is open
std::int32_t getPosition(MediaHandle h);                       // ms
void setVolume(MediaHandle h, int level);                      // 0 silent, 1000 normal, 2000 twice the amplitude
void setActiveTimer(MediaHandle h, int periodMs);
void setRate(MediaHandle h, double rate);     // tempo with the pitch kept, kMinRate..kMaxRate
double getRate(MediaHandle h);                // 1.0 for a null handle
void setPitch(MediaHandle h, int semitones);  // pitch with the tempo kept, kMinPitch..kMaxPitch
int getPitch(MediaHandle h);                  // 0 for a null handle
// Plays [fromMs, toMs) again and again once the sound reaches toMs; toMs <= fromMs clears it.
void setLoop(MediaHandle h, std::int32_t fromMs, std::int32_t toMs);
void play(MediaHandle h);                   // from the position to the end, then stops at the length
void seek(MediaHandle h, std::int32_t ms);  // moves there and stops; -1 is the start
void stop(MediaHandle h);
void pause(MediaHandle h);
void resume(MediaHandle h);

// Whether playing reached the medium's end (its end-of-stream) and no seek moved it since.
bool isAtEnd(MediaHandle h);
// Why the medium cannot be played; empty while it can (and for a null handle).
std::string getError(MediaHandle h);
// Whether the medium, once open, stopped on an error of its own: its decoding failed while it
// played (getError says why). Not for a sound output that went away. False for a null handle.
bool failedOnItsOwn(MediaHandle h);
// Whether the medium stopped because its sound output went away while it played (see
// MediaWindow::lostItsOutput). False for a null handle.
bool lostItsOutput(MediaHandle h);

// What the sound does now; stopped for a null handle.
PlayState getPlayState(MediaHandle h);
// The medium's tags; empty texts for a null handle.
MediaTags getTags(MediaHandle h);
// The path the window was opened with; empty for a null handle.
std::string getPath(MediaHandle h);

// Why the current engine's sound would reach no device now (see MediaEngine::missingOutput).
std::optional<std::string> missingOutput();

// Closes the medium and destroys the window; the handle becomes stale.
void close(MediaHandle h);
// Closes every window created with `parent` (when that owner goes away).
void closeAllOf(const void* parent);

// Engine selection. The engine must outlive the windows it opened while it was installed:
// close them before the engine goes. Scopes nest; make them on the window thread.
MediaEngine& currentEngine();
// Installs `engine` (null: the GStreamer engine) and returns the one installed before.
MediaEngine* setEngine(MediaEngine* engine);
class ScopedMediaEngine {
public:
    explicit ScopedMediaEngine(MediaEngine& engine);
    ~ScopedMediaEngine();
    ScopedMediaEngine(const ScopedMediaEngine&) = delete;
    ScopedMediaEngine& operator=(const ScopedMediaEngine&) = delete;

private:
    MediaEngine* m_previous;
};

}  // namespace platform::media
