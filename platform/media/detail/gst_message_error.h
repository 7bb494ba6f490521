#pragma once
// The error or warning a GStreamer message carries, owned: what it says and the element's own
// details. Internal to platform/media.

#include "platform/media/detail/gst_ref.h"

#include <gst/gst.h>

#include <memory>

namespace platform::media::detail {

struct GstMessageError {
    std::unique_ptr<GError, GFreeDeleter> error;  // null when the message carried none
    std::unique_ptr<gchar, GFreeDeleter> debug;   // null when the element gave no details

    const char* message(const char* otherwise = "") const { return error ? error->message : otherwise; }
    const char* details() const { return debug ? debug.get() : ""; }
};

// Of a GST_MESSAGE_ERROR.
inline GstMessageError errorOf(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    return GstMessageError{std::unique_ptr<GError, GFreeDeleter>(error), std::unique_ptr<gchar, GFreeDeleter>(debug)};
}

// Of a GST_MESSAGE_WARNING.
inline GstMessageError warningOf(GstMessage* message)
{
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_warning(message, &error, &debug);
    return GstMessageError{std::unique_ptr<GError, GFreeDeleter>(error), std::unique_ptr<gchar, GFreeDeleter>(debug)};
}

}  // namespace platform::media::detail
