// A program that leaks on purpose, one way for each argument; leak_check_test.cpp runs it under
// the leak checker's options and suppressions (scripts/lib/lsan.supp):
//   libraries      what the player does with fonts, GLib and GStreamer, leaking nothing of its
//                  own: the system libraries' own leaks, which the suppressions and the
//                  load-time rule (cmake/lsan_load_time.cpp) must hide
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

// Decoding a sound, as the player does, takes GLib past its first block of quarks, which it
// replaces with a larger one and never frees.
bool decodeASound()
{
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "audiotestsrc num-buffers=20 ! audioconvert ! wavenc ! decodebin ! audioconvert ! audioresample ! fakesink",
        &error);
    if (!pipeline) {
        std::fprintf(stderr, "no pipeline: %s\n", error ? error->message : "?");
        if (error) g_error_free(error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end =
        gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool decoded = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (!decoded) std::fprintf(stderr, "the sound was not decoded to its end\n");
    if (end) gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return decoded;
}

int useTheLibraries(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) < 0)
        std::fprintf(stderr, "tahoma.ttf was not added\n");
    if (!decodeASound()) return 1;
    return QFontDatabase::families().isEmpty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "libraries") == 0) return useTheLibraries(argc, argv);
    if (std::strcmp(mode, "glib-callback") == 0) {
        runAMainLoopThatLeaks();
        return 0;
    }
    if (std::strcmp(mode, "gst-element") == 0) {
        makeAnElementAndForgetIt();
        return 0;
    }
    std::fprintf(stderr, "usage: plyra_leak_probe libraries|glib-callback|gst-element\n");
    return 2;
}
