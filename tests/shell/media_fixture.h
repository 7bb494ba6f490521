#pragma once
// The main window over a scripted media engine: a test sets each medium's length and position and
// reads back what the window told it. Files named in Open exist (the window measures them).

#include "shell_fixture.h"

#include "platform/media/media_window.h"
#include "platform/media/scripted_engine.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

namespace platform::media {
inline void PrintTo(const MediaCall& c, std::ostream* os)
{
    static const char* names[] = {
        "show_maximized", "repaint", "set_time_format", "set_volume", "set_active_timer", "play", "seek",
        "stop",           "pause",   "resume",          "close",      "set_rate"};
    *os << names[static_cast<int>(c.op)];
    if (c.op == MediaOp::seek || c.op == MediaOp::set_volume || c.op == MediaOp::set_active_timer ||
        c.op == MediaOp::set_rate)
        *os << "(" << c.value << ")";
}
}  // namespace platform::media

class ScriptedMediaTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        folder =
            std::filesystem::temp_directory_path() / ("plyra-media-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        use = std::make_unique<platform::media::ScopedMediaEngine>(engine);
        MainWindowTest::SetUp();
    }

    void TearDown() override
    {
        MainWindowTest::TearDown();  // the window closes its media windows while the engine lives
        use.reset();
        std::filesystem::remove_all(folder);
    }

    // A file of `bytes` bytes in the test's folder; the medium opened for it has `lengthMs`.
    std::string file(const std::string& name, std::int32_t lengthMs = 0, std::size_t bytes = 16)
    {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << std::string(bytes, '\0');
        engine.setLength(path, lengthMs);
        return path;
    }

    // Open through the dialog, which answers with `path`.
    void open(const std::string& path)
    {
        prompt.answerOpenFile(path);
        command(1041);
    }

    platform::media::ScriptedMediaWindow* media() const { return engine.last(); }
    void tick() { send(platform::ui::Message::timer(0)); }

    std::filesystem::path folder;
    platform::media::ScriptedMediaEngine engine;
    std::unique_ptr<platform::media::ScopedMediaEngine> use;
};
