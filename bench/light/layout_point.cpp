// Prints where, in the main window's own coordinates, the centre of one of its buttons is, so
// that the lightness benchmark can press it in the real program: "X Y".
// Usage: bench_light_layout_point rec

#include "shell/resource.h"
#include "tests/support/main_window_layout.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "rec") != 0) {
        std::fputs("usage: bench_light_layout_point rec\n", stderr);
        return 2;
    }
    const platform::ui::Point centre = testsupport::mainWindowLayout().windowCentreOf(IDC_REC);
    std::printf("%d %d\n", centre.x, centre.y);
    return 0;
}
