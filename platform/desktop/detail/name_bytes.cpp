#include "platform/desktop/detail/name_bytes.h"

#include <QByteArray>

namespace platform::desktop::detail {

namespace {

// The length of the valid UTF-8 sequence at `at` (1 … 4), or 0 when there is none.
std::size_t utf8Length(const std::string& s, std::size_t at, char32_t& cp)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and what lies past Unicode are no characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

constexpr char16_t kEscapeBase = 0xDC00;  // + the byte (0x80 … 0xFF)

}  // namespace

QString textOfBytes(const std::string& bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t cp = 0;
        const std::size_t n = utf8Length(bytes, at, cp);
        if (n == 0) {
            text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at])));
            ++at;
            continue;
        }
        // The code point as itself: QString::fromUcs4 would take a U+FEFF for a byte order mark
        // and drop it, and the name would lose its three bytes.
        if (QChar::requiresSurrogates(cp)) {
            text += QChar(QChar::highSurrogate(cp));
            text += QChar(QChar::lowSurrogate(cp));
        } else {
            text += QChar(char16_t(cp));
        }
        at += n;
    }
    return text;
}

std::string bytesOfText(const QString& text)
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        const bool lowSurrogate = u >= 0xDC00 && u <= 0xDFFF;
        const bool paired = lowSurrogate && i > 0 && text.at(i - 1).isHighSurrogate();
        if (lowSurrogate && !paired && u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            bytes.push_back(static_cast<char>(u - kEscapeBase));
            continue;
        }
        // One character (a surrogate pair whole) as UTF-8.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        bytes += QStringView(text).mid(i, len).toUtf8().toStdString();
        i += len - 1;
    }
    return bytes;
}

std::optional<std::string> localPathBytes(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QStringLiteral("file")) return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QStringLiteral("localhost")) return std::nullopt;
    if (url.hasQuery() || url.hasFragment()) return std::nullopt;
    // The encoded form keeps every byte the URL names; decoded as text, bytes that are not
    // UTF-8 would be lost.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return QByteArray::fromPercentEncoding(encoded).toStdString();
}

QString fileUriOfBytes(const std::string& path)
{
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QStringLiteral("file://") + QString::fromLatin1(encoded);
}

}  // namespace platform::desktop::detail
