#pragma once
// A plain client of the session bus, through the bus library itself: no toolkit application, no
// event loop, blocking calls only. A second start uses it to hand its file to the running window
// before it builds anything of its own. Internal to platform/desktop.
//
// Threads: the calling thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct DBusConnection;

namespace platform::desktop::detail {

class BusClient {
public:
    // A private connection to the session's bus, or nothing (with the reason in `why`) when the
    // session has none or it does not answer.
    static std::unique_ptr<BusClient> connectToSession(std::string& why);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    // Whether a client of the bus holds `name` now.
    bool nameHasOwner(const char* name);

    struct Failure {
        std::string name;     // the error's name, as org.freedesktop.DBus.Error.ServiceUnknown
        std::string message;  // what the peer or the bus library said
    };
    // Calls `member` of `interface` on the object `path` of `destination` with string arguments
    // and waits up to `timeoutMs` for the answer: nothing on a plain reply, else its failure.
    std::optional<Failure> call(const char* destination, const char* path, const char* interface, const char* member,
                                const std::vector<std::string>& arguments, int timeoutMs);

    // The same for several calls to one object, all sent before the first answer is waited for
    // (one trip to the peer, not one for each); the bus keeps their order. Their outcomes in
    // the calls' order.
    struct Call {
        const char* interface;
        const char* member;
        std::vector<std::string> arguments;
    };
    std::vector<std::optional<Failure>> callInTurn(const char* destination, const char* path,
                                                   const std::vector<Call>& calls, int timeoutMs);

private:
    explicit BusClient(DBusConnection* connection) : m_connection(connection) {}
    DBusConnection* m_connection;  // owned: closed and released with this object
};

}  // namespace platform::desktop::detail
