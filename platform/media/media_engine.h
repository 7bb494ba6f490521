#pragma once
// The media window's backend: an engine opens one window per medium, and each window plays the
// sound of its medium (the picture is never shown). Two engines exist: GStreamer (the default,
// gstreamer_engine.h) and a scripted one for tests (scripted_engine.h).
//
// Contract shared by every engine and window:
// - Every call comes from the window thread (the thread that runs the application's event loop);
//   none may be made from another thread. A window belongs to the engine that opened it.
// - No call shows a message, a dialog or a picture, and no call throws.
// - Units: positions, lengths and periods in milliseconds. "ms" is the only time format.
// - A window that could not open its medium still exists: its length and position are 0, the
//   transport calls do nothing and errorText() says why.
// - The length may be known only some time after the open (a stream without a length in its
//   header): lengthMs() is 0 until then, and a medium ends only at its end-of-stream (atEnd()).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::media {

// Style bits given at creation. Our windows never have a play bar, menu, open command or error
// dialog, so the bits are kept for the caller's benefit and do not change what a window does.
inline constexpr std::uint32_t MCIWNDF_NOPLAYBAR = 0x0002;
inline constexpr std::uint32_t MCIWNDF_NOMENU = 0x0008;
inline constexpr std::uint32_t MCIWNDF_NOERRORDLG = 0x4000;
inline constexpr std::uint32_t MCIWNDF_NOOPEN = 0x8000;

// The tempo a window plays at, with the pitch kept: 1.0 is the medium's own. Positions and
// lengths stay in the medium's time whatever the rate.
inline constexpr double kMinRate = 0.25;
inline constexpr double kMaxRate = 4.0;
// The pitch a window plays at, in semitones from the medium's own (0), with the tempo kept.
inline constexpr int kMinPitch = -12;
inline constexpr int kMaxPitch = 12;

// What the sound of a window does: playing (told to play or resume, and not at its end yet),
// paused (held by pause()), or stopped (never played, stopped, sought, at its end, failed).
enum class PlayState { stopped, paused, playing };

// What the medium's own tags say of it; an empty text where it says nothing.
struct MediaTags {
    std::string title;
    std::string artist;
    std::string album;
    bool operator==(const MediaTags&) const = default;
};

// What a window is opened with. `parent` is an opaque owner key (never dereferenced).
struct OpenRequest {
    const void* parent = nullptr;
    std::uint32_t style = 0;
    std::string path;
};

class MediaWindow {
public:
    // Destroying a window closes its medium first if close() was not called.
    virtual ~MediaWindow() = default;

    // Nothing to show: the picture is never decoded. Kept so callers can make the calls they
    // would make on a visible window; the scripted window records them.
    virtual void showMaximized() = 0;
    virtual void repaint() = 0;

    // Only "ms" is known; other formats change nothing (positions stay in ms).
    virtual void setTimeFormat(const std::string& format) = 0;

    // Length of the medium, 0 when nothing is open. Does not block.
    virtual std::int32_t lengthMs() = 0;
    // While playing, where the sound is now; while paused or stopped, where it stood; after a
    // seek, the new position; after the end, the length. Does not block.
    virtual std::int32_t positionMs() = 0;

    // 0 silent, 1000 normal, 2000 twice the amplitude; negative counts as 0.
    virtual void setVolume(int level) = 0;
    // Plays `rate` times as fast with the pitch kept (clamped to kMinRate..kMaxRate), from where
    // the sound is now, at once while playing. The rate holds through pause, seek, stop and the
    // end until the window is closed. A window that cannot change its tempo stays at 1.0.
    virtual void setRate(double rate) { (void)rate; }
    // The rate the window plays at; 1.0 for a window that cannot change it.
    virtual double rate() { return 1.0; }
    // Plays `semitones` higher (lower when negative) with the tempo kept (clamped to
    // kMinPitch..kMaxPitch), at once while playing; it combines with the rate and holds as the
    // rate does. A window that cannot shift its pitch stays at 0.
    virtual void setPitch(int semitones) { (void)semitones; }
    // The pitch the window plays at, in semitones; 0 for a window that cannot shift it.
    virtual int pitch() { return 0; }
    // Plays [fromMs, toMs) again and again, without a gap, once the sound reaches toMs (from
    // where it is now, at the rate it plays at); toMs <= fromMs plays on to the end again. The
    // loop holds through pause, seek and the rate until it is cleared or the window closes; a
    // seek past toMs plays on to the end. A window that cannot loop plays on.
    virtual void setLoop(std::int32_t fromMs, std::int32_t toMs)
    {
        (void)fromMs;
        (void)toMs;
    }
    // Update period the caller would like; kept, it changes nothing else.
    virtual void setActiveTimer(int periodMs) = 0;

    // Plays from the position to the end, then stops there (position == length). At the end
    // already, nothing plays and the end counts as reached (atEnd()). Playing again while
    // playing goes on.
    virtual void play() = 0;
    // Moves to `ms` (clamped to 0..length; -1 is the start) and stops there.
    virtual void seek(std::int32_t ms) = 0;
    // Stops where the sound is; play() goes on from there.
    virtual void stop() = 0;
    // While playing: holds where the sound is. Otherwise nothing changes.
    virtual void pause() = 0;
    // After pause(): plays on from where it was held. Otherwise nothing changes.
    virtual void resume() = 0;
    // Closes the medium; afterwards every call does nothing and the queries give 0.
    virtual void close() = 0;

    // Whether playing reached the end of the medium (the engine's end-of-stream) and nothing has
    // moved it since: true from then until a seek or close.
    virtual bool atEnd() = 0;
    // Why the medium cannot be played: the engine's own words, and for a format that no
    // installed plugin decodes, which one is missing and the package that brings it. Empty while
    // it can be played. A window whose output failed (the sound server went away) makes a new
    // output at its next play(); until then this says why it stopped.
    virtual std::string errorText() = 0;
    // Whether the medium, once open, stopped on an error of its own (a demuxer or a decoder gave
    // up; not the sound output, which the next play() makes anew). errorText() says why.
    virtual bool failedOnItsOwn() { return false; }
    // Whether the medium stopped because its sound output failed while it played (the sound
    // server went away); the next play() makes a new output. errorText() says what it said.
    virtual bool lostItsOutput() { return false; }

    // What the sound does now (see PlayState). Does not block.
    virtual PlayState playState() = 0;
    // The medium's tags as far as they have been read (those of its header from the open on).
    virtual MediaTags tags() { return {}; }
};

class MediaEngine {
public:
    virtual ~MediaEngine() = default;

    // Whether windows can be opened at all (the engine's library can start). Cheap; starts nothing.
    virtual bool available() = 0;

    // A window for the request's path. Never null: a medium that cannot be opened gives a window
    // whose length is 0. May block while the medium is opened (bounded by the engine's time-out).
    virtual std::unique_ptr<MediaWindow> open(const OpenRequest& request) = 0;

    // The sound system's own words for why the windows' sound would reach no device now (no
    // sound server answering and no sound card); nothing when it would be heard, or when the
    // engine cannot tell. Opens nothing that stays open; may block for a server's answer.
    virtual std::optional<std::string> missingOutput() { return std::nullopt; }
};

}  // namespace platform::media
