#pragma once
// Streams: media named by a URL (http, https, rtsp, ...) rather than by a file name. The media
// window and the sound decoder take such a URL where they take a path.

#include <string>
#include <vector>

namespace platform::media {

// Whether `name` is written as a URL of a scheme other than file ("scheme://..."): a stream to
// the media engine, not a file name. Says nothing about whether the engine can read it.
bool isStreamUrl(const std::string& name);

// The schemes of streams the media engine can read (those it has a source for), lower case.
std::vector<std::string> streamSchemes();

// What the window calls a stream: the last part of its path, or its host when the path names
// none; without the query.
std::string streamName(const std::string& url);

}  // namespace platform::media
