#include "platform/desktop/detail/command_line.h"

#include "platform/desktop/detail/name_bytes.h"
#include "platform/media/stream_url.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace platform::desktop::detail {

namespace {

// The options QGuiApplication and QApplication take from the command line.
const QString kToolkitOptions[] = {
    QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
    QStringLiteral("display"),         QStringLiteral("geometry"),
    QStringLiteral("qwindowgeometry"), QStringLiteral("title"),
    QStringLiteral("qwindowtitle"),    QStringLiteral("icon"),
    QStringLiteral("qwindowicon"),     QStringLiteral("reverse"),
    QStringLiteral("session"),         QStringLiteral("name"),
    QStringLiteral("style"),           QStringLiteral("stylesheet"),
    QStringLiteral("widgetcount"),     QStringLiteral("sync"),
    QStringLiteral("nograb"),          QStringLiteral("dograb"),
};

// One parser for parsing and for the help text, so that the two always agree.
void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Plays the sound of media files, records from the default input, "
                                                    "plays raw 16-bit PCM and re-times sound at the same pitch."));
    // The toolkit's own options are single-dash words (-platform): read them as one option each.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A file, or the URL of a stream (http://...), to open and play."),
                                 QStringLiteral("[FILE]"));
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    describe(parser);
    CommandLine result;
    if (!parser.parse(arguments)) {
        result.ok = false;
        result.error = parser.errorText().toStdString();
        const QStringList unknown = parser.unknownOptionNames();
        result.toolkitOptionsOnly =
            !unknown.isEmpty() && std::all_of(unknown.begin(), unknown.end(), [](const QString& name) {
                return std::find(std::begin(kToolkitOptions), std::end(kToolkitOptions), name) !=
                       std::end(kToolkitOptions);
            });
        return result;
    }
    result.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    result.version = parser.isSet(QStringLiteral("version"));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.ok = false;
        result.error = "one file at most, not " + std::to_string(files.size());
        return result;
    }
    if (files.size() == 1 && !files.front().isEmpty()) {
        const std::string named = bytesOfText(files.front());
        std::error_code exists;
        if (media::isStreamUrl(named) && !std::filesystem::exists(named, exists)) {
            result.file = named;
            return result;
        }
        // A desktop that starts the program with a URL names a local file as a file: URL.
        if (files.front().startsWith(QLatin1String("file:"), Qt::CaseInsensitive) &&
            !std::filesystem::exists(named, exists)) {
            const std::optional<std::string> local = localPathBytes(QUrl(files.front(), QUrl::StrictMode));
            if (!local || local->empty() || local->front() != '/') {
                result.ok = false;
                result.error = "'" + named + "' names no local file";
                return result;
            }
            result.file = std::filesystem::path(*local).lexically_normal().string();
            return result;
        }
        // Made absolute as a file name, not by QFileInfo: a name that begins with ':' would be
        // one of the toolkit's own resources there, not a file in the current folder.
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(bytesOfText(files.front()), ec);
        if (ec) {
            result.ok = false;
            result.error = "'" + bytesOfText(files.front()) + "': " + ec.message();
            return result;
        }
        result.file = absolute.lexically_normal().string();
    }
    return result;
}

std::string helpText()
{
    QCommandLineParser parser;
    describe(parser);
    return parser.helpText().toStdString();
}

std::string versionText()
{
    // The literals are joined at compile time, so PLYRA_VERSION must expand to a string literal.
    return "plyra " PLYRA_VERSION "\n";
}

}  // namespace platform::desktop::detail
