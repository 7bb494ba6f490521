#pragma once
// What the desktop may do with the player and ask of it: the controls the window's own buttons
// offer, and what it shows (status, title, file, length, position, volume, repeat). What it
// shows is what the sound does: the status is what is heard, the track what plays. The program's window
// implements it; the session bus, dropped files and the command line reach the player only
// through it.
//
// Threads: every call comes on the window thread.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::desktop {

enum class PlaybackStatus { stopped, playing, paused };

// The medium that plays (or would play at the next Play).
struct TrackInfo {
    std::string path;           // absolute path of the file; empty when none is open
    std::string title;          // from the file's tags; its file name when they have none
    std::int64_t lengthUs = 0;  // 0 when unknown
    int number = 0;             // changes whenever another file is the track
    std::string artist;         // from the file's tags; empty when they say nothing
    std::string album;
    bool operator==(const TrackInfo&) const = default;
};

class Player {
public:
    virtual ~Player() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void playPause() = 0;
    virtual void stop() = 0;
    virtual void previous() = 0;
    // Moves the playing position to `us` from the start (clamped to the file).
    virtual void setPosition(std::int64_t us) = 0;
    // 0..1 (more is allowed where the window allows it).
    virtual void setVolume(double volume) = 0;
    // The tempo, with the pitch kept: 1.0 is the medium's own; the window clamps it to what it
    // plays at. 0 is not a rate: the caller pauses instead.
    virtual void setRate(double rate) = 0;
    // Opens the files as the Open button opens chosen ones, and plays the first.
    virtual void openFiles(const std::vector<std::string>& paths) = 0;
    virtual void quit() = 0;
    // Repeat of the track on or off, as the window's own Repeat does it.
    virtual void setRepeat(bool on) = 0;

    virtual PlaybackStatus status() const = 0;
    virtual TrackInfo track() const = 0;
    virtual std::int64_t positionUs() const = 0;
    virtual double volume() const = 0;
    virtual double rate() const = 0;
    virtual bool canSeek() const = 0;
    virtual bool repeats() const = 0;
    // Counts every jump of the position (a skip, a seek, going back to the start while playing):
    // the desktop is told of each new count, with the position then.
    virtual std::uint64_t positionJumps() const = 0;
};

}  // namespace platform::desktop
