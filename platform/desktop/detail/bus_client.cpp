#include "platform/desktop/detail/bus_client.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::desktop::detail {

namespace {

// An error of the bus library, freed with its scope.
struct BusError {
    DBusError e;
    BusError() { dbus_error_init(&e); }
    ~BusError() { dbus_error_free(&e); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;
    bool isSet() const { return dbus_error_is_set(&e) != 0; }
    std::string text() const { return e.message != nullptr ? e.message : "unknown error"; }
};

// A message of the bus library, released with its scope.
struct MessageRef {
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
    if (address != nullptr && *address != '\0') return std::string(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return std::nullopt;
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code ec;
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
    DBusConnection* connection = dbus_connection_open_private(address->c_str(), &error.e);
    if (connection == nullptr) {
        why = error.text();
        return nullptr;
    }
    // The process goes on when the bus goes away.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    std::unique_ptr<BusClient> client(new BusClient(connection));
    if (!dbus_bus_register(connection, &error.e)) {
        why = error.text();
        return nullptr;
    }
    return client;
}

BusClient::~BusClient()
{
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
}

bool BusClient::nameHasOwner(const char* name)
{
    BusError error;
    return dbus_bus_name_has_owner(m_connection, name, &error.e) != 0 && !error.isSet();
}

std::optional<BusClient::Failure> BusClient::call(const char* destination, const char* path, const char* interface,
                                                  const char* member, const std::vector<std::string>& arguments,
                                                  int timeoutMs)
{
    MessageRef message(dbus_message_new_method_call(destination, path, interface, member));
    if (message.m == nullptr) return Failure{DBUS_ERROR_NO_MEMORY, "out of memory"};
    for (const std::string& argument : arguments) {
        // The bus carries only valid UTF-8 strings; the library would end the process on others.
        if (!dbus_validate_utf8(argument.c_str(), nullptr))
            return Failure{DBUS_ERROR_INVALID_ARGS, "an argument is not UTF-8"};
        const char* text = argument.c_str();
        if (!dbus_message_append_args(message.m, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
            return Failure{DBUS_ERROR_NO_MEMORY, "out of memory"};
    }
    BusError error;
    MessageRef reply(dbus_connection_send_with_reply_and_block(m_connection, message.m, timeoutMs, &error.e));
    if (reply.m == nullptr) return Failure{error.e.name != nullptr ? error.e.name : DBUS_ERROR_FAILED, error.text()};
    return std::nullopt;
}

}  // namespace platform::desktop::detail
