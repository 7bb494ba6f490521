// The program's entry: runs the application object the program defines.

#include "platform/ui/application.h"

#include <cstdio>

int main(int argc, char** argv)
{
    platform::ui::Application* app = platform::ui::Application::instance();
    if (app == nullptr) {
        std::fprintf(stderr, "no application object\n");
        return 1;
    }
    return app->run(argc, argv);
}
