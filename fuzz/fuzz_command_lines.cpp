// Fuzzes both command lines with any arguments (NUL-separated in the input; the first byte picks
// the program): plyra's (the file to open, --help, --version, the toolkit's own options) and
// plyra-stretch's (options, IN OUT FACTOR START LENGTH). What either lets through must be what
// the program can run with: an absolute file for plyra (its bytes as given) or a stream's URL,
// values within their ranges for plyra-stretch.

#include "platform/desktop/detail/command_line.h"
#include "platform/desktop/detail/name_bytes.h"
#include "platform/media/stream_url.h"
#include "tools/plyra_stretch_args.h"
#include "wave/Stretch.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "plyra";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    if (size == 0) return 0;
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(char(data[i]));
        }
    }
    args.push_back(current);

    if (data[0] & 1) {
        const StretchCommand c = ParseStretchCommand(args);
        if (c.kind == StretchCommand::Kind::run) {
            check(c.factor >= kStretchMinFactor && c.factor <= kStretchMaxFactor);
            check(c.start >= 0.0f && c.lengthSec >= 1 && double(c.start) < double(c.lengthSec));
            check(c.channels >= 1 && c.channels <= kStretchMaxChannels);
            check(c.rateHz >= 1 && c.rateHz <= kStretchMaxRate);
        } else if (c.kind != StretchCommand::Kind::help) {
            check(!c.message.empty());
        }
        return 0;
    }
    // Arguments are bytes, kept whole through their text whatever they hold.
    QStringList arguments{QStringLiteral("plyra")};
    for (const std::string& a : args) {
        arguments << platform::desktop::detail::textOfBytes(a);
        check(platform::desktop::detail::bytesOfText(arguments.back()) == a);
    }
    const platform::desktop::detail::CommandLine line = platform::desktop::detail::parseCommandLine(arguments);
    if (line.ok && line.file)
        check(!line.file->empty() && ((*line.file)[0] == '/' || platform::media::isStreamUrl(*line.file)));
    if (!line.ok) check(!line.error.empty());
    return 0;
}
