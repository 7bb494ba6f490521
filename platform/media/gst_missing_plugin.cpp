/*
 * Turns GStreamer's missing-plugin messages into a sentence that names the Debian packages able to
 * fill the gap. parseMissingPlugin keeps a message's description and installer detail;
 * missingPluginReason later hands each detail to debianPackagesFor, which works out what is wanted
 * and searches apt-cache's records for it. Nothing is remembered between calls, so each lookup
 * that gets that far runs apt-cache again and blocks until it ends. A failed lookup gives an empty
 * list, and the sentence then names no package.
 */
#include "platform/media/detail/gst_missing_plugin.h"

#include "platform/media/detail/gst_ref.h"

#include <gst/pbutils/pbutils.h>

#include <algorithm>
#include <memory>
#include <sstream>

namespace platform::media::detail {
namespace {

// Runs apt-cache with `args`; its standard output, empty when it cannot be run or fails.
std::string aptCache(const std::vector<std::string>& args)
{
    // The pointers borrow from `args`, which outlives the synchronous call. No shell is involved,
    // so a pattern such as gstreamer1.0-* reaches apt-cache unexpanded.
    std::vector<gchar*> argv;
    argv.push_back(const_cast<gchar*>("apt-cache"));
    for (const std::string& a : args)
        argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint status = 0;
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL);
    const gboolean ran =
        g_spawn_sync(nullptr, argv.data(), nullptr, flags, nullptr, nullptr, &out, nullptr, &status, nullptr);
    // Owned before the checks, so every return frees the buffer; the last one copies it into the
    // string first.
    std::unique_ptr<gchar, GFreeDeleter> owned(out);
    if (!ran || !g_spawn_check_wait_status(status, nullptr) || !out) return {};
    return out;
}

// Trims spaces and drops empty parts: "a, b,,c" split at "," gives a, b and c. The separator must
// not be empty, or `from` would never advance.
std::vector<std::string> split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t at = text.find(separator, from);
        std::string part = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
        const std::size_t first = part.find_first_not_of(' ');
        const std::size_t last = part.find_last_not_of(' ');
        if (first != std::string::npos) parts.push_back(part.substr(first, last - first + 1));
        if (at == std::string::npos) break;
        from = at + separator.size();
    }
    return parts;
}

// What the detail asks for: the package field that would name it and a test of one entry of
// that field.
struct Wanted {
    std::string field;
    std::string subject;  // caps for decoders, a name for elements and URI sources
    bool isCaps = false;
};

// Reads the text after the last bar: "decoder-audio/mpeg, mpegversion=(int)4" gives the field
// Gstreamer-Decoders and the caps "audio/mpeg, mpegversion=(int)4". Any other prefix, or nothing
// after the prefix, gives false.
bool parseWanted(const std::string& installerDetail, Wanted* out)
{
    const std::size_t bar = installerDetail.rfind('|');
    const std::string what = bar == std::string::npos ? installerDetail : installerDetail.substr(bar + 1);
    const struct {
        const char* prefix;
        const char* field;
        bool isCaps;
    } kinds[] = {{"decoder-", "Gstreamer-Decoders", true},
                 {"element-", "Gstreamer-Elements", false},
                 {"urisource-", "Gstreamer-Uri-Sources", false}};
    for (const auto& k : kinds) {
        if (what.rfind(k.prefix, 0) == 0) {
            *out = Wanted{k.field, what.substr(std::string(k.prefix).size()), k.isCaps};
            return !out->subject.empty();
        }
    }
    return false;
}

// Names must be equal, but caps need only overlap: an entry with mpegversion=(int){2, 4} matches a
// wanted 4. `wantedCaps` may be null when a name is wanted.
bool entryMatches(const Wanted& wanted, const std::string& entry, GstCaps* wantedCaps)
{
    if (!wanted.isCaps) return entry == wanted.subject;
    auto caps = GstRef<GstCaps>::adopt(gst_caps_from_string(entry.c_str()));
    return caps && gst_caps_can_intersect(caps.get(), wantedCaps);
}

}  // namespace

// When it returns false, `out` is left untouched.
bool parseMissingPlugin(GstMessage* message, MissingPlugin* out)
{
    if (!gst_is_missing_plugin_message(message)) return false;
    std::unique_ptr<gchar, GFreeDeleter> description(gst_missing_plugin_message_get_description(message));
    std::unique_ptr<gchar, GFreeDeleter> detail(gst_missing_plugin_message_get_installer_detail(message));
    if (!detail) return false;
    const std::string what = detail.get();
    bool picture = false;
    for (const char* kind : {"decoder-video/", "decoder-image/"})
        picture = picture || what.find(kind) != std::string::npos;
    *out = MissingPlugin{description ? description.get() : "", what, picture};
    return true;
}

std::vector<std::string> debianPackagesFor(const std::string& installerDetail)
{
    Wanted wanted;
    if (!parseWanted(installerDetail, &wanted)) return {};
    GstRef<GstCaps> wantedCaps;
    if (wanted.isCaps) {
        wantedCaps = GstRef<GstCaps>::adopt(gst_caps_from_string(wanted.subject.c_str()));
        if (!wantedCaps) return {};
    }
    // Debian's GStreamer plugins are the packages named gstreamer1.0-*; each says in its
    // Gstreamer-* fields what it brings.
    const std::string records = aptCache({"show", "gstreamer1.0-*"});
    if (records.empty()) return {};

    std::vector<std::string> packages;
    std::string package;
    std::istringstream lines(records);
    const std::string fieldStart = wanted.field + ":";
    // A field line is credited to the last Package line read, so that line has to come first in
    // its record.
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Package:", 0) == 0) {
            // A line holds no newline, so this split only trims the name.
            const std::vector<std::string> name = split(line.substr(8), "\n");
            package = name.empty() ? std::string() : name.front();
            continue;
        }
        if (package.empty() || line.rfind(fieldStart, 0) != 0) continue;
        const std::string value = line.substr(fieldStart.size());
        // Caps contain commas themselves, so their entries are separated by semicolons.
        for (const std::string& entry : split(value, wanted.isCaps ? ";" : ",")) {
            if (entryMatches(wanted, entry, wantedCaps.get())) {
                // The same package can turn up in more than one record; its name is kept once, in
                // order of appearance.
                if (std::find(packages.begin(), packages.end(), package) == packages.end()) packages.push_back(package);
                break;
            }
        }
    }
    return packages;
}

std::string missingPluginReason(const std::vector<MissingPlugin>& missing)
{
    std::string reason;
    for (const MissingPlugin& m : missing) {
        if (!reason.empty()) reason += "; ";
        reason +=
            "no installed plugin decodes it (" + (m.description.empty() ? m.installerDetail : m.description) + ")";
        const std::vector<std::string> packages = debianPackagesFor(m.installerDetail);
        // Without a known package the reason ends at the description.
        if (packages.empty()) continue;
        std::string list;
        for (const std::string& p : packages)
            list += (list.empty() ? "" : " or ") + p;
        reason += packages.size() == 1 ? "; the Debian package " + list + " brings it"
                                       : "; the Debian packages " + list + " bring it";
    }
    return reason;
}

}  // namespace platform::media::detail
