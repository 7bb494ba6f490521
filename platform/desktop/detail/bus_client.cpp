/*
 * Talks to the session bus through libdbus with blocking calls. The address is found first, then a
 * private connection is opened and registered, and a caller gets a client only once both have
 * worked. A single call is a batch of one, so both forms share one path: every message is built
 * and sent, the connection is flushed, and the replies are collected in the calls' order. Trouble
 * in building, sending or answering comes out as a Failure in that call's slot, and an empty slot
 * means a plain reply.
 */
#include "platform/desktop/detail/bus_client.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::desktop::detail {

namespace {

// An error of the bus library, freed with its scope.
struct BusError {
    // libdbus may only fill an error that has been initialised, so the constructor does that
    // before the address is handed out.
    DBusError e;
    BusError() { dbus_error_init(&e); }
    ~BusError() { dbus_error_free(&e); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    bool isSet() const { return dbus_error_is_set(&e) != 0; }
    // An error can carry no message, as when none was set; a std::string must not be built from a
    // null pointer.
    std::string text() const { return e.message != nullptr ? e.message : "unknown error"; }
};

// A message of the bus library, released with its scope.
struct MessageRef {
    // Null until makeCall fills it, and null for a reply that never came, hence the test before
    // the release.
    DBusMessage* m;
    explicit MessageRef(DBusMessage* message) : m(message) {}
    ~MessageRef()
    {
        if (m != nullptr) dbus_message_unref(m);
    }
    MessageRef(const MessageRef&) = delete;
    MessageRef& operator=(const MessageRef&) = delete;
};

// The session bus's address: the one the environment gives, or the user bus's socket in the
// runtime folder; nothing otherwise (the library would then try to start a bus of its own).
std::optional<std::string> sessionAddress()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A variable that is set but empty counts as not set, here and for the runtime folder below.
    if (address != nullptr && *address != '\0') return std::string(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return std::nullopt;
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code ec;
    // With an error code, a missing folder or socket gives false instead of an exception.
    if (!std::filesystem::is_socket(socket, ec)) return std::nullopt;
    // The address escapes every byte that is not plain.
    std::string escaped;
    static constexpr char kHex[] = "0123456789abcdef";
    for (const unsigned char c : socket.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '/' || c == '.' || c == '\\';
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            // A space (0x20) becomes "%20": the high four bits give 2, the low four 0. The loop
            // variable is unsigned, so the shift stays within 0 to 15 for bytes above 0x7f too.
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return "unix:path=" + escaped;
}

}  // namespace

std::unique_ptr<BusClient> BusClient::connectToSession(std::string& why)
{
    const std::optional<std::string> address = sessionAddress();
    if (!address) {
        why = "no session bus (no DBUS_SESSION_BUS_ADDRESS, no $XDG_RUNTIME_DIR/bus)";
        return nullptr;
    }
    BusError error;
    // Private, not shared: libdbus lets only a private connection be closed by its user, and the
    // destructor closes this one.
    DBusConnection* connection = dbus_connection_open_private(address->c_str(), &error.e);
    if (connection == nullptr) {
        why = error.text();
        return nullptr;
    }
    // The process goes on when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    // Owned from here on, so a failed registration below closes and releases the connection on
    // return. The bus accepts no other call from a connection before it has registered.
    std::unique_ptr<BusClient> client(new BusClient(connection));
    if (!dbus_bus_register(connection, &error.e)) {
        why = error.text();
        return nullptr;
    }
    return client;
}

BusClient::~BusClient()
{
    // A private connection must be closed before its last reference is given up; the release alone
    // does not close it.
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
}

bool BusClient::nameHasOwner(const char* name)
{
    BusError error;
    // A question that failed counts as "no owner", so the caller cannot tell the two apart.
    return dbus_bus_name_has_owner(m_connection, name, &error.e) != 0 && !error.isSet();
}

namespace {

// A method call with string arguments, or the reason it could not be made.
std::optional<BusClient::Failure> makeCall(const char* destination, const char* path, const BusClient::Call& call,
                                           MessageRef& message)
{
    message.m = dbus_message_new_method_call(destination, path, call.interface, call.member);
    if (message.m == nullptr) return BusClient::Failure{DBUS_ERROR_NO_MEMORY, "out of memory"};
    for (const std::string& argument : call.arguments) {
        // The bus carries only valid UTF-8 strings; the library would end the process on others.
        if (!dbus_validate_utf8(argument.c_str(), nullptr))
            return BusClient::Failure{DBUS_ERROR_INVALID_ARGS, "an argument is not UTF-8"};
        // For a string the library wants the address of a char pointer, so the pointer needs a
        // variable of its own.
        const char* text = argument.c_str();
        if (!dbus_message_append_args(message.m, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
            return BusClient::Failure{DBUS_ERROR_NO_MEMORY, "out of memory"};
    }
    return std::nullopt;
}

}  // namespace

std::optional<BusClient::Failure> BusClient::call(const char* destination, const char* path, const char* interface,
                                                  const char* member, const std::vector<std::string>& arguments,
                                                  int timeoutMs)
{
    // The list holds one call, so the outcomes hold one entry and front() is valid.
    return callInTurn(destination, path, {Call{interface, member, arguments}}, timeoutMs).front();
}

std::vector<std::optional<BusClient::Failure>> BusClient::callInTurn(const char* destination, const char* path,
                                                                     const std::vector<Call>& calls, int timeoutMs)
{
    // Slot i of both lists belongs to call i. A null entry in `pending` means there is no answer
    // to wait for, because the call was never sent.
    std::vector<std::optional<Failure>> outcomes(calls.size());
    std::vector<DBusPendingCall*> pending(calls.size(), nullptr);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        MessageRef message(nullptr);
        outcomes[i] = makeCall(destination, path, calls[i], message);
        if (!outcomes[i] && !dbus_connection_send_with_reply(m_connection, message.m, &pending[i], timeoutMs))
            outcomes[i] = Failure{DBUS_ERROR_NO_MEMORY, "out of memory"};
        // On a closed connection the send reports success but leaves no pending call. Without this
        // test the slot would stay empty and read as a plain reply.
        if (!outcomes[i] && pending[i] == nullptr) outcomes[i] = Failure{DBUS_ERROR_DISCONNECTED, "the bus is gone"};
    }
    dbus_connection_flush(m_connection);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (pending[i] == nullptr) continue;
        dbus_pending_call_block(pending[i]);
        // Stealing passes the reply to the guard, so the pending call can be released at once. A
        // timeout also arrives here, as an error reply made by the library.
        MessageRef reply(dbus_pending_call_steal_reply(pending[i]));
        dbus_pending_call_unref(pending[i]);
        BusError error;
        // Only an error reply fills `error`; a plain one leaves the slot empty, which is success.
        if (reply.m == nullptr)
            outcomes[i] = Failure{DBUS_ERROR_NO_REPLY, "no answer"};
        else if (dbus_set_error_from_message(&error.e, reply.m))
            outcomes[i] = Failure{error.e.name != nullptr ? error.e.name : DBUS_ERROR_FAILED, error.text()};
    }
    return outcomes;
}

}  // namespace platform::desktop::detail
