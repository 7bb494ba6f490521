#pragma once
// The About box: the program's name and version, closed with OK, Enter or Escape.

#include "platform/ui/dialog.h"

class CAboutDlg : public platform::ui::Dialog {
public:
    // `parent`: every caller passes none; the box is a window of its own (platform::ui::Dialog).
    explicit CAboutDlg(platform::ui::Window* parent = nullptr);
    ~CAboutDlg() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
};
