#include "platform/desktop/detail/local_file.h"

#include "platform/desktop/detail/name_bytes.h"

#include <QUrl>

#include <filesystem>
#include <system_error>

namespace platform::desktop::detail {

std::optional<std::string> localFileOfUri(const QString& uri)
{
    const std::optional<std::string> path = localPathBytes(QUrl(uri, QUrl::StrictMode));
    if (!path || !isOpenableFile(*path)) return std::nullopt;
    return path;
}

bool isOpenableFile(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    const std::filesystem::path p(path);
    if (!p.is_absolute()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

}  // namespace platform::desktop::detail
