// Fuzzes what a drop on the window becomes: the text/uri-list another program puts in a drag,
// of any bytes, or its URLs as that program made them. Whatever came in, the drop is refused
// whole or every item passes, in order, each an absolute local name without a NUL byte or the
// URL of a stream the media engine reads; and local names, whatever their bytes, arrive as those
// bytes. Input: a list of items (a local name, encoded here as a file: URI, or a line of any
// bytes), then how the list is handed over.

#include "platform/desktop/detail/drop_filter.h"
#include "platform/media/stream_url.h"

#include <QMimeData>
#include <QUrl>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using platform::desktop::detail::DropFilter;

namespace {

// Names the failed check's line.
void check(bool ok, int line = __builtin_LINE())
{
    if (ok) return;
    std::fprintf(stderr, "fuzz_dropped_urls: the check at line %d failed\n", line);
    __builtin_trap();
}

// A file: URI naming `path` as its bytes: every byte but the unreserved ones and '/' encoded.
std::string FileUri(const std::string& path, int form)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = form == 0 ? "file://" : form == 1 ? "file://localhost" : "file:";
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[b >> 4];
            uri += kHex[b & 15];
        }
    }
    return uri;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider fdp(data, size);
    std::vector<std::string> lines;
    std::vector<std::string> names;  // the local names, when every item is one
    bool allNames = true;
    const int count = fdp.ConsumeIntegralInRange<int>(1, 8);
    for (int i = 0; i < count && fdp.remaining_bytes() > 0; ++i) {
        if (fdp.ConsumeBool()) {
            std::string path = "/" + fdp.ConsumeRandomLengthString(64);
            int form = fdp.ConsumeIntegralInRange<int>(0, 2);
            if (form == 2 && path.size() > 1 && path[1] == '/') form = 0;  // "file://…" would name a host
            lines.push_back(FileUri(path, form));
            names.push_back(path);
        } else {
            lines.push_back(fdp.ConsumeRandomLengthString(96));
            allNames = false;
        }
    }
    const bool asList = fdp.ConsumeBool();
    const bool crlf = fdp.ConsumeBool();

    QMimeData mime;
    if (asList) {
        // As the drag carries it: lines of URIs.
        std::string list;
        for (const std::string& line : lines)
            list += line + (crlf ? "\r\n" : "\n");
        mime.setData(QStringLiteral("text/uri-list"), QByteArray::fromStdString(list));
    } else {
        // As the dragging program made its URLs.
        QList<QUrl> urls;
        for (const std::string& line : lines)
            urls.append(crlf ? QUrl::fromEncoded(QByteArray::fromStdString(line)) : QUrl(QString::fromStdString(line)));
        mime.setUrls(urls);
    }

    const std::vector<std::string> items = DropFilter::openableItems(&mime);
    if (items.empty()) {
        // Refused: only a list of local names that can be names passes for sure.
        const bool nameable = std::all_of(names.begin(), names.end(),
                                          [](const std::string& n) { return n.find('\0') == std::string::npos; });
        if (allNames && nameable && !names.empty()) check(false);
        return 0;
    }
    const QList<QUrl> urls = mime.urls();
    check(items.size() == std::size_t(urls.size()));
    const std::vector<std::string> schemes = platform::media::streamSchemes();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        check(!item.empty());
        if (urls[qsizetype(i)].isLocalFile()) {
            check(item.front() == '/' && item.find('\0') == std::string::npos);
        } else {
            const QUrl stream(QString::fromStdString(item));
            check(stream.isValid() && platform::media::isStreamUrl(item));
            const std::string scheme = stream.scheme().toLower().toStdString();
            check(std::find(schemes.begin(), schemes.end(), scheme) != schemes.end());
        }
    }
    if (allNames) check(items == names);
    return 0;
}
