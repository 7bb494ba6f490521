// The stream schemes GStreamer has a source for (see stream_url.h).

#include "platform/media/detail/gst_start.h"
#include "platform/media/stream_url.h"

#include <gst/gst.h>

namespace platform::media {

namespace {

// The streams a sound player is asked for; only those GStreamer has a source for are offered.
constexpr const char* kCandidates[] = {"http",  "https", "icy",  "icyx", "rtsp", "rtsps", "rtmp",
                                       "rtmps", "mms",   "mmsh", "mmst", "ftp",  "sftp",  "smb"};

}  // namespace

std::vector<std::string> streamSchemes()
{
    static const std::vector<std::string> schemes = [] {
        std::vector<std::string> found;
        if (!detail::startGstreamer()) return found;
        for (const char* scheme : kCandidates)
            if (gst_uri_protocol_is_supported(GST_URI_SRC, scheme)) found.emplace_back(scheme);
        return found;
    }();
    return schemes;
}

}  // namespace platform::media
