#include "platform/desktop/detail/hand_over.h"

#include "platform/desktop/detail/local_file.h"
#include "platform/desktop/detail/mpris_object.h"
#include "platform/desktop/detail/name_bytes.h"
#include "platform/media/stream_url.h"

#include <cstdio>

namespace platform::desktop::detail {

namespace {

// How long a second start waits for the running window's answer.
constexpr int kHandOverTimeoutMs = 10000;

bool nobodyAnswers(const BusClient::Failure& failure)
{
    return failure.name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           failure.name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

}  // namespace

HandOverResult handOver(BusClient& bus, const CommandLine& line)
{
    const auto call = [&](const char* interface, const char* member, const std::vector<std::string>& arguments) {
        return bus.call(kServiceName, kObjectPath, interface, member, arguments, kHandOverTimeoutMs);
    };
    std::optional<BusClient::Failure> failure = call(kRootInterface, "Raise", {});
    if (failure && nobodyAnswers(*failure)) return HandOverResult{true, 0};
    // A file is checked here as the running window checks it, so the user hears why on the
    // terminal the file was named on, and this start fails. A stream goes as its URL: whether it
    // plays, the running window's box says.
    const bool stream = line.file && media::isStreamUrl(*line.file);
    const bool refused = line.file && !stream && !isOpenableFile(*line.file);
    if (refused) std::fprintf(stderr, "plyra: %s\n", refusalOf(*line.file).c_str());
    if (!failure && line.file)
        failure = call(kPlayerInterface, "OpenUri", {stream ? *line.file : fileUriOfBytes(*line.file).toStdString()});
    if (refused) return HandOverResult{false, 1};
    if (failure) {
        std::fprintf(stderr, "plyra: the running window did not take it: %s\n", failure->message.c_str());
        return HandOverResult{false, 1};
    }
    return HandOverResult{false, 0};
}

}  // namespace platform::desktop::detail
