#include "platform/desktop/desktop.h"

#include "platform/desktop/detail/bus_client.h"
#include "platform/desktop/detail/command_line.h"
#include "platform/desktop/detail/hand_over.h"
#include "platform/desktop/detail/local_file.h"
#include "platform/desktop/detail/mpris_object.h"
#include "platform/desktop/detail/name_bytes.h"
#include "platform/desktop/dropped_files.h"
#include "platform/trace/trace.h"
#include "platform/ui/application.h"
#include "platform/ui/detail/guarded_call.h"
#include "platform/ui/detail/window_access.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QMetaObject>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform::desktop {

namespace {

QStringList supportedMimeTypes()
{
    return QString::fromLatin1(PLYRA_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

}  // namespace

std::optional<int> answerWithoutWindow(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << detail::textOfBytes(argv[i]);
    const detail::CommandLine line = detail::parseCommandLine(arguments);
    if (!line.ok) {
        if (line.toolkitOptionsOnly) return std::nullopt;
        std::fprintf(stderr, "plyra: %s\nTry 'plyra --help'.\n", line.error.c_str());
        return 1;
    }
    if (line.help) {
        // The parser's help names the program as the application object knows it; this one
        // needs no display.
        QCoreApplication core(argc, argv);
        std::fputs(detail::helpText().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::fputs(detail::versionText().c_str(), stdout);
        return 0;
    }
    // A window runs already in this session: it is handed the file at the speed of the bus,
    // before this start builds anything of its own (no display connection, no widget).
    std::string why;
    if (const std::unique_ptr<detail::BusClient> bus = detail::BusClient::connectToSession(why)) {
        if (bus->nameHasOwner(detail::kServiceName)) {
            const detail::HandOverResult handed = detail::handOver(*bus, line);
            if (!handed.windowGone) return handed.exitCode;
        }
    }
    return std::nullopt;
}

struct Desktop::Impl {
    detail::CommandLine line;
    bool runsHere = true;
    int exitCode = 0;
    QDBusConnection bus{QString()};
    std::unique_ptr<detail::MprisObject> mpris;  // set while this window has the name
    std::unique_ptr<DroppedFiles> drops;
    QObject context;  // the window-thread work of serve() is queued to it

    void takeNameOrHandOver();
    int handOver();
    void leaveBus();
};

Desktop::Desktop() : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    // The arguments' bytes, which a file name keeps (as text they may have lost some).
    QStringList arguments;
    for (const std::string& a : ui::commandLineBytes())
        arguments << detail::textOfBytes(a);
    d.line = detail::parseCommandLine(arguments.isEmpty() ? QCoreApplication::arguments() : arguments);
    if (!d.line.ok) {
        std::fprintf(stderr, "plyra: %s\nTry 'plyra --help'.\n", d.line.error.c_str());
        d.runsHere = false;
        d.exitCode = 1;
        return;
    }
    if (d.line.help || d.line.version) {
        std::fputs(d.line.help ? detail::helpText().c_str() : detail::versionText().c_str(), stdout);
        d.runsHere = false;
        return;
    }
    d.takeNameOrHandOver();
}

Desktop::~Desktop()
{
    stop();
}

namespace {

// Whether the session says where its bus is: the address in the environment, or the user bus's
// socket in the runtime folder. Without either the bus library would try to start a bus of its
// own (X11 autolaunch), forking this process with its threads and its display connection.
bool sessionHasBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    std::error_code ec;
    return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

void Desktop::Impl::takeNameOrHandOver()
{
    if (!sessionHasBus()) {
        trace("desktop: no session bus (no DBUS_SESSION_BUS_ADDRESS, no $XDG_RUNTIME_DIR/bus): this window "
              "runs on its own, without media keys");
        return;
    }
    bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        trace("desktop: no session bus (%s): this window runs on its own, without media keys",
              qPrintable(bus.lastError().message()));
        return;
    }
    // The object is there before the name, so a second start that finds the name finds it.
    mpris = std::make_unique<detail::MprisObject>(bus, supportedMimeTypes());
    if (!bus.registerVirtualObject(QString::fromLatin1(detail::kObjectPath), mpris.get())) {
        trace("desktop: the player object could not be put on the session bus: %s",
              qPrintable(bus.lastError().message()));
        mpris.reset();
        return;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        QString::fromLatin1(detail::kServiceName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) return;
    bus.unregisterObject(QString::fromLatin1(detail::kObjectPath));
    mpris.reset();
    if (!reply.isValid()) {
        trace("desktop: the name %s could not be taken (%s): this window runs on its own", detail::kServiceName,
              qPrintable(reply.error().message()));
        return;
    }
    runsHere = false;
    exitCode = handOver();
}

// The name was taken between this start's first look and its own claim: the window that took it
// is handed the file as a second start hands it.
int Desktop::Impl::handOver()
{
    std::string why;
    const std::unique_ptr<detail::BusClient> client = detail::BusClient::connectToSession(why);
    if (client) {
        const detail::HandOverResult handed = detail::handOver(*client, line);
        if (!handed.windowGone) return handed.exitCode;
        why = "it ended";
    }
    std::fprintf(stderr, "plyra: the running window did not take it: %s\n", why.c_str());
    return 1;
}

bool Desktop::runsHere() const
{
    return m_impl->runsHere;
}

int Desktop::exitCode() const
{
    return m_impl->exitCode;
}

void Desktop::serve(Player& player, ui::Window& window)
{
    Impl& d = *m_impl;
    if (d.mpris) {
        d.mpris->setPlayer(&player, [&window] {
            QWidget* widget = ui::detail::qtWidget(&window);
            if (widget == nullptr) return;
            if (widget->isMinimized()) widget->showNormal();
            widget->raise();
            widget->activateWindow();
        });
    }
    // The window exists once the message loop runs.
    QMetaObject::invokeMethod(
        &d.context,
        [&d, &player, &window] {
            d.drops = std::make_unique<DroppedFiles>(
                window, [&player](const std::vector<std::string>& files) { player.openFiles(files); });
            if (d.line.file) ui::detail::runShowingErrors([&] { player.openFiles({*d.line.file}); });
        },
        Qt::QueuedConnection);
}

void Desktop::stop()
{
    m_impl->drops.reset();
    m_impl->leaveBus();
}

void Desktop::Impl::leaveBus()
{
    if (!mpris) return;
    mpris->setPlayer(nullptr, {});
    bus.unregisterObject(QString::fromLatin1(detail::kObjectPath));
    bus.interface()->unregisterService(QString::fromLatin1(detail::kServiceName));
    mpris.reset();
}

}  // namespace platform::desktop
