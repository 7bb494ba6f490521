// The program's entry: answers --help and --version (no display needed), then runs the
// application object the program defines.

#include "platform/desktop/desktop.h"
#include "platform/ui/application.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (const auto code = platform::desktop::answerWithoutWindow(argc, argv)) return *code;
    platform::ui::Application* app = platform::ui::Application::instance();
    if (app == nullptr) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    return app->run(argc, argv);
}
