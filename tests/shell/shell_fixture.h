#pragma once
// A real main window, created offscreen with the program's resources and colours, and a prompt
// that records every box and answers file dialogs by itself.

#include "shell/PlyraDlg.h"
#include "shell/PlyraResources.h"

#include "platform/ui/application.h"
#include "platform/ui/colors.h"
#include "platform/ui/recording_prompt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::ui::ensureApplication());
        RegisterPlyraResources();
        platform::ui::setDialogColors(platform::ui::Rgb{156, 24, 24}, platform::ui::Rgb{49, 207, 49});
        dlg = std::make_unique<CPlyraDlg>();
        ASSERT_TRUE(dlg->create());
    }

    void TearDown() override { dlg.reset(); }

    std::string field(int id) const { return dlg->getDlgItem(id)->text(); }
    void setField(int id, const std::string& text) { dlg->getDlgItem(id)->setText(text); }
    void send(const platform::ui::Message& m) { dlg->sendMessage(m); }
    void command(int id) { dlg->sendMessage(platform::ui::Message::command(id)); }

    platform::ui::RecordingPrompt prompt;
    std::unique_ptr<CPlyraDlg> dlg;
};
