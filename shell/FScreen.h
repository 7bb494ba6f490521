#pragma once
// The full-screen window: plays one file in a media window of its own, from a position and at a
// volume, and ends when the medium has played to its end. Nothing in the program shows it; it
// needs only its file, volume and position set before it is shown.

#include "platform/media/media_window.h"
#include "platform/ui/dialog.h"

#include <string>

class CFScreen : public platform::ui::Dialog {
public:
    // `parent`: the main window passes none; the window is one of its own (platform::ui::Dialog).
    explicit CFScreen(platform::ui::Window* parent = nullptr);
    ~CFScreen() override;

    int m_volume = 15;      // the media window's scale
    double m_length = 0.0;  // ms, read after play starts
    int m_position = 63;    // ms: where play starts; during play the last position read
    std::string m_fileName;
    platform::media::MediaHandle m_hMci = platform::media::kNullMedia;

    void OnTimer(int id);
    void OnShowWindow(bool show);
    void OnClose();

protected:
    bool onMessage(const platform::ui::Message& message, std::intptr_t& result) override;
    void OnDestroy() override;
};
