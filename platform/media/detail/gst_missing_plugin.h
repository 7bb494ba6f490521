#pragma once
// A format that no installed plugin decodes: what GStreamer's missing-plugin messages say is
// missing, turned into a reason a user can act on, with the Debian package that brings it.
// Window thread; the package lookup runs apt-cache (by argument vector) and blocks until it
// answers, so it is made only once a medium has failed to open.

#include <gst/gst.h>

#include <string>
#include <vector>

namespace platform::media::detail {

struct MissingPlugin {
    std::string description;      // GStreamer's words: "FLAC audio decoder"
    std::string installerDetail;  // "gstreamer|1.0|app|FLAC audio decoder|decoder-audio/x-flac"
    bool picture = false;         // a decoder of pictures: never used, so never really missing
};

// The missing plugin a missing-plugin message names; false for any other message.
bool parseMissingPlugin(GstMessage* message, MissingPlugin* out);

// The Debian packages whose GStreamer fields (Gstreamer-Decoders, -Elements, -Uri-Sources) name
// what `installerDetail` asks for, as apt's package lists know them. Empty when none does or
// apt-cache cannot be run.
std::vector<std::string> debianPackagesFor(const std::string& installerDetail);

// "no installed plugin decodes it (FLAC audio decoder); the Debian package
// gstreamer1.0-plugins-good brings it", for every plugin in `missing`.
std::string missingPluginReason(const std::vector<MissingPlugin>& missing);

}  // namespace platform::media::detail
