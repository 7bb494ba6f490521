#pragma once
// The main window as the desktop sees it: each control the desktop offers (media keys, sound
// menus, a dropped file, a second start) is the window's own command or notification, sent
// through its message map as a click would send it; what the desktop shows is read from the
// window's state and from what its sound does.
//
// Threads: the window thread, as every handler.

#include "shell/PlyraDlg.h"

#include "platform/desktop/player.h"

#include <string>

class CPlyraDesktop : public platform::desktop::Player {
public:
    explicit CPlyraDesktop(CPlyraDlg& dlg) : m_dlg(dlg) {}

    void play() override;
    void pause() override;
    void playPause() override;
    void stop() override;
    void previous() override;
    void setPosition(std::int64_t us) override;
    void setVolume(double volume) override;
    void setRate(double rate) override;
    void openFiles(const std::vector<std::string>& paths) override;
    void quit() override;
    void setRepeat(bool on) override;

    platform::desktop::PlaybackStatus status() const override;
    platform::desktop::TrackInfo track() const override;
    std::int64_t positionUs() const override;
    double volume() const override;
    double rate() const override;
    bool canSeek() const override;
    bool repeats() const override;
    std::uint64_t positionJumps() const override;

private:
    void command(int id);
    // The exact length of the take at `path`, from its header.
    std::int64_t takeLengthUs(const std::string& path) const;

    CPlyraDlg& m_dlg;
    // Counts the files that were the track, so that each one is a new track to the desktop; the
    // length of the take is read once for each.
    mutable std::string m_lastPath;
    mutable int m_trackNumber = 0;
    mutable std::int64_t m_takeBytes = -1;  // the take's size when its length was read
    mutable std::int64_t m_takeLengthUs = 0;
};
