#include "platform/desktop/launcher/quick_hand_over.h"

#include "platform/desktop/detail/bus_client.h"
#include "platform/desktop/detail/bus_names.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform::desktop::launcher {

namespace {

// How long a second start waits for the running window's answers.
constexpr int kHandOverTimeoutMs = 10000;

// The absolute, normalised name of the one argument when it is a plain file name that names an
// existing regular file (what the full parser makes of it too); nothing otherwise.
std::optional<std::string> plainFile(const char* argument)
{
    if (argument == nullptr || argument[0] == '\0' || argument[0] == '-') return std::nullopt;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(argument, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) return std::nullopt;
    return absolute.lexically_normal().string();
}

// A file: URI for a path of any bytes: every byte but the unreserved ones and '/' is
// percent-encoded, so the URI is plain ASCII whatever the name's encoding.
std::string fileUri(const std::string& path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

bool nobodyAnswers(const detail::BusClient::Failure& failure)
{
    return failure.name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
           failure.name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

}  // namespace

std::optional<int> handOverQuickly(int argc, char** argv)
{
    std::optional<std::string> file;
    if (argc > 2) return std::nullopt;
    if (argc == 2 && !(file = plainFile(argv[1]))) return std::nullopt;
    std::string why;
    const std::unique_ptr<detail::BusClient> bus = detail::BusClient::connectToSession(why);
    if (!bus) return std::nullopt;
    // Raise says whether a window holds the name, without a question of its own to the bus; the
    // file goes in the same trip.
    std::vector<detail::BusClient::Call> calls{{detail::kRootInterface, "Raise", {}}};
    if (file) calls.push_back({detail::kPlayerInterface, "OpenUri", {fileUri(*file)}});
    const std::vector<std::optional<detail::BusClient::Failure>> outcomes =
        bus->callInTurn(detail::kServiceName, detail::kObjectPath, calls, kHandOverTimeoutMs);
    if (outcomes.front() && nobodyAnswers(*outcomes.front())) return std::nullopt;
    const std::optional<detail::BusClient::Failure>& failure = outcomes.front() ? outcomes.front() : outcomes.back();
    if (failure) {
        std::fprintf(stderr, "plyra: the running window did not take it: %s\n", failure->message.c_str());
        return 1;
    }
    return 0;
}

}  // namespace platform::desktop::launcher
