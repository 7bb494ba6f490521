/*
 * Recovers the bytes the file system holds for a path from the text the toolkit shows, which
 * differ when a name is not valid UTF-8. The path is walked from the root, and a part that does
 * not exist as spelt is sought among its folder's decoded entries.
 */
#include "platform/ui/detail/file_name_bytes.h"

#include <QStringList>

#include <dirent.h>
#include <sys/stat.h>

namespace platform::ui::detail {

namespace {

bool exists(const std::string& path)
{
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The one entry of `folder` whose name the toolkit shows as `shown`; empty when none or several.
std::string entryShownAs(const std::string& folder, const QString& shown)
{
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr) return {};
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (QString::fromUtf8(entry->d_name) == shown) {
            found = entry->d_name;
            ++matches;
        }
    }
    ::closedir(dir);
    // Different invalid bytes can decode to the same replacement character, so two matches leave
    // the name undecided.
    return matches == 1 ? found : std::string();
}

}  // namespace

std::string fileNameBytes(const QString& shown)
{
    const std::string utf8 = shown.toStdString();
    // Only an absolute path can be walked from the root; a relative one comes back as plain UTF-8.
    if (utf8.empty() || exists(utf8) || !shown.startsWith(QLatin1Char('/'))) return utf8;
    std::string path;
    for (const QString& part : shown.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        std::string next = path + "/" + part.toStdString();
        if (!exists(next)) {
            const std::string entry = entryShownAs(path, part);
            // One part without a unique match gives up the whole walk, not a half-translated path.
            if (entry.empty()) return utf8;
            next = path + "/" + entry;
        }
        path = std::move(next);
    }
    return path;
}

}  // namespace platform::ui::detail
