/*
 * Judges by the text alone whether a name is a stream's URL, and cuts a short display name out of
 * such a URL.
 */
#include "platform/media/stream_url.h"

#include <algorithm>
#include <cctype>

namespace platform::media {

bool isStreamUrl(const std::string& name)
{
    // RFC 3986: a letter, then letters, digits, '+', '-' or '.', then ':'; here with "//" after it.
    const std::size_t colon = name.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    std::string scheme = name.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme != "file";
}

std::string streamName(const std::string& url)
{
    std::string rest = url.substr(url.find("://") + 3);
    // Cut before the path is split: a '/' inside the query would otherwise pass for a path
    // separator.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t slash = rest.find('/');
    const std::string host = rest.substr(0, slash);
    std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::size_t last = path.find_last_of('/');
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    return name.empty() ? host : name;
}

}  // namespace platform::media
