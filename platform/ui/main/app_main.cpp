// The program's entry: answers --help and --version (no display needed), then runs the
// application object the program defines.

#include "platform/desktop/desktop.h"
#include "platform/trace/trace.h"
#include "platform/ui/application.h"

int main(int argc, char** argv)
{
    if (const auto code = platform::desktop::answerWithoutWindow(argc, argv)) return *code;
    platform::ui::Application* app = platform::ui::Application::instance();
    if (app == nullptr) {
        platform::traceWarning("no application object");
        return 1;
    }
    return app->run(argc, argv);
}
