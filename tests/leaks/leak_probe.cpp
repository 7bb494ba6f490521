// A program that leaks on purpose, one way for each argument; leak_check_test.cpp runs it under
// the leak checker's options and suppressions (scripts/lib/lsan.supp):
//   fonts          what the player's window does with fonts and GLib, leaking nothing of its own:
//                  the system libraries' own leaks, which the suppressions must hide
//   glib-callback  memory of ours, lost in a callback that GLib's main loop runs
//   gst-element    a GStreamer element made and never released
#include <QFontDatabase>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstring>

#include <gst/gst.h>

namespace {

// The pointer is volatile so that the allocation is not optimised away; once the function
// returns, nothing points at the memory.
gboolean leakInOurCallback(gpointer loop)
{
    int* volatile lost = new int[16];
    lost[0] = 1;
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

void runAMainLoopThatLeaks()
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(leakInOurCallback, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

void makeAnElementAndForgetIt()
{
    gst_init(nullptr, nullptr);
    GstElement* volatile forgotten = gst_element_factory_make("fakesink", nullptr);
    if (!forgotten) std::fprintf(stderr, "no fakesink\n");
}

int useFonts(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) < 0)
        std::fprintf(stderr, "tahoma.ttf was not added\n");
    return QFontDatabase::families().isEmpty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "fonts") == 0) return useFonts(argc, argv);
    if (std::strcmp(mode, "glib-callback") == 0) {
        runAMainLoopThatLeaks();
        return 0;
    }
    if (std::strcmp(mode, "gst-element") == 0) {
        makeAnElementAndForgetIt();
        return 0;
    }
    std::fprintf(stderr, "usage: plyra_leak_probe fonts|glib-callback|gst-element\n");
    return 2;
}
