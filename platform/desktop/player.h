#pragma once
// What the desktop may do with the player and ask of it: the controls the window's own buttons
// offer, and what it shows (status, title, file, length, position, volume). The program's window
// implements it; the session bus, dropped files and the command line reach the player only
// through it.
//
// Threads: every call comes on the window thread.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::desktop {

enum class PlaybackStatus { stopped, playing, paused };

struct TrackInfo {
    std::string path;           // absolute path of the open file; empty when none is open
    std::string title;          // as the window shows it
    std::int64_t lengthUs = 0;  // 0 when unknown
    int number = 0;             // changes whenever another file is opened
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

    virtual PlaybackStatus status() const = 0;
    virtual TrackInfo track() const = 0;
    virtual std::int64_t positionUs() const = 0;
    virtual double volume() const = 0;
    virtual double rate() const = 0;
    virtual bool canSeek() const = 0;
};

}  // namespace platform::desktop
