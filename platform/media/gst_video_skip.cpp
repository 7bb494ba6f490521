#include "platform/media/detail/gst_video_skip.h"

namespace platform::media::detail {
namespace {

// decodebin's answers to autoplug-select (its GstAutoplugSelectResult, which is not in the
// installed headers): try the factory, expose the pad undecoded, or skip the factory.
constexpr gint kAutoplugTry = 0;
constexpr gint kAutoplugSkip = 2;

// Runs on the decoding bin's streaming thread; touches nothing but its arguments.
gint onAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
{
    return decodesPicture(factory) ? kAutoplugSkip : kAutoplugTry;
}

// playbin's element-setup: called for every element added to the pipeline or its bins, on
// whichever thread adds it. Connects to each element that offers autoplug-select.
void onElementSetup(GstElement*, GstElement* element, gpointer)
{
    if (g_signal_lookup("autoplug-select", G_OBJECT_TYPE(element)) != 0)
        g_signal_connect(element, "autoplug-select", G_CALLBACK(onAutoplugSelect), nullptr);
}

}  // namespace

bool decodesPicture(GstElementFactory* factory)
{
    // The type bits of a decoder must all match; the media bits match if any does.
    return gst_element_factory_list_is_type(factory, GST_ELEMENT_FACTORY_TYPE_DECODER |
                                                         GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
                                                         GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE) != FALSE;
}

void skipVideoDecoding(GstElement* playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(onElementSetup), nullptr);
}

}  // namespace platform::media::detail
