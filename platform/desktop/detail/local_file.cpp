/*
 * Turns URIs into local paths and judges whether a path may be opened. One URI function demands an
 * existing regular file; the other takes whatever absolute path is named, so that a refusal can
 * still be shown, and a trial open supplies its reason.
 */
#include "platform/desktop/detail/local_file.h"

#include "platform/desktop/detail/name_bytes.h"

#include "platform/mm/regular_file.h"

#include <QUrl>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace platform::desktop::detail {

std::optional<std::string> localFileOfUri(const QString& uri)
{
    const std::optional<std::string> path = localPathBytes(QUrl(uri, QUrl::StrictMode));
    if (!path || !isOpenableFile(*path)) return std::nullopt;
    return path;
}

std::optional<std::string> localPathOfUri(const QString& uri)
{
    const std::optional<std::string> path = localPathBytes(QUrl(uri, QUrl::StrictMode));
    // System calls end a name at its first NUL, so "/a", NUL, "b" would reach them as "/a".
    if (!path || path->empty() || path->find('\0') != std::string::npos || path->front() != '/') return std::nullopt;
    return path;
}

std::string refusalOf(const std::string& path)
{
    // Opened as the window's Open opens it, so that the reason reads the same in both places.
    mm::FileError::Cause refused = mm::FileError::Cause::generic;
    const int fd = mm::tryOpenRegularForReading(path, &refused);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (refused != mm::FileError::Cause::generic) return mm::FileError(refused, path).what();
    return "'" + path + "': " + std::strerror(errno);
}

bool isOpenableFile(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const std::filesystem::path p(path);
    if (!p.is_absolute()) return false;
    std::error_code ec;
    // The error code turns a missing file or a folder that cannot be searched into false, not an
    // exception.
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace platform::desktop::detail
