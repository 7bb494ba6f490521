#pragma once
// File names as the system gives them: bytes, which need not be UTF-8 (a name made in another
// locale, "caf\xe9.wav"). They are kept as those bytes from the command line, a URI or a drop to
// the open, and only shown with a replacement character. Internal to platform/desktop.

#include <QString>
#include <QUrl>

#include <optional>
#include <string>

namespace platform::desktop::detail {

// Bytes as text without loss: UTF-8 sequences become their characters, and every byte that is
// not part of one becomes U+DC80 + (byte − 0x80), a lone surrogate no valid text holds.
QString textOfBytes(const std::string& bytes);
// The bytes back from textOfBytes (other text: its UTF-8).
std::string bytesOfText(const QString& text);

// The path of a file: URL as bytes, its percent-encoded bytes decoded as they are; nothing
// when it has a host other than localhost, a query or a fragment, or is not a file: URL.
std::optional<std::string> localPathBytes(const QUrl& url);
// A file: URI for a path of any bytes, percent-encoded.
QString fileUriOfBytes(const std::string& path);

}  // namespace platform::desktop::detail
