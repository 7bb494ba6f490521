/*
 * Puts the player on the session bus as an MPRIS object. A method call is checked and answered
 * where it arrives, and its action is queued to the window thread, where the player is used;
 * property calls are queued whole, because their answers read the player. After an action, after a
 * write and on each tick of the watch, the player's properties are compared with those last
 * announced, and the difference goes out as a signal. Without a player, queued actions do nothing
 * and property calls get an error. The newest file waiting to be opened is shared under a lock.
 */
#include "platform/desktop/detail/mpris_object.h"

#include "platform/media/stream_url.h"

#include "platform/desktop/detail/local_file.h"
#include "platform/desktop/detail/name_bytes.h"
#include "platform/trace/trace.h"
#include "platform/ui/detail/guarded_call.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <span>
#include <utility>

namespace platform::desktop::detail {

namespace {

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
// The path MPRIS reserves for "no current track". It is the track id while the player has no file.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// How often, at most, the window's state is compared with what the bus was last told, once the
// window has handled something: often enough that a sound menu follows a click on the window at
// once, rarely enough to cost nothing. An idle window is never looked at.
constexpr std::chrono::milliseconds kWatchPeriod{200};
// The tempos the window plays at, with the pitch kept.
constexpr double kMinimumRate = 0.25;
constexpr double kMaximumRate = 4.0;

QString statusText(PlaybackStatus status)
{
    // There is no default case, so a compiler can warn when a status is added. The words are fixed
    // by MPRIS and must not be translated.
    switch (status) {
    case PlaybackStatus::playing: return QStringLiteral("Playing");
    case PlaybackStatus::paused: return QStringLiteral("Paused");
    case PlaybackStatus::stopped: break;
    }
    return QStringLiteral("Stopped");
}

// Local files, and the streams the media engine reads.
QStringList supportedUriSchemes()
{
    // Both the SupportedUriSchemes property and the check in OpenUri read this list, so what is
    // offered and what is accepted stay the same.
    QStringList schemes{QStringLiteral("file")};
    for (const std::string& scheme : media::streamSchemes())
        schemes << QString::fromStdString(scheme);
    return schemes;
}

QString trackIdOf(const Player& player)
{
    const TrackInfo track = player.track();
    if (track.path.empty()) return QString::fromLatin1(kNoTrack);
    // Track number 7 gives "/org/mpris/MediaPlayer2/Track/7". SetPosition compares this whole
    // path, so a call that carries another number than the current track's is dropped.
    return QStringLiteral("/org/mpris/MediaPlayer2/Track/%1").arg(track.number);
}

QVariantMap metadataOf(const Player& player)
{
    QVariantMap map;
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackIdOf(player))));
    const TrackInfo track = player.track();
    // With no file open the map holds the track id alone.
    if (track.path.empty()) return map;
    // A length of zero or less is left out, so a client sees "not known" and not a track of no
    // length. The explicit qint64 makes the value travel as "x".
    if (track.lengthUs > 0) map.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qint64>(track.lengthUs));
    map.insert(QStringLiteral("xesam:title"), QString::fromStdString(track.title));
    if (!track.artist.empty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{QString::fromStdString(track.artist)});
    if (!track.album.empty()) map.insert(QStringLiteral("xesam:album"), QString::fromStdString(track.album));
    // A stream's path is already a URL and goes out unchanged; a local path has to be turned into
    // a file: URI first.
    map.insert(QStringLiteral("xesam:url"),
               media::isStreamUrl(track.path) ? QString::fromStdString(track.path) : fileUriOfBytes(track.path));
    return map;
}

// What a property is read from.
struct Shown {
    // Holds references only, so it must not outlive the call that builds it.
    const Player& player;
    const QStringList& mimeTypes;
};

constexpr char kLoopNone[] = "None";
constexpr char kLoopTrack[] = "Track";

// Every property, once: Get, GetAll, PropertiesChanged and the introspection all read these
// tables. Volume, Rate and LoopStatus are the writable ones (Set). There is no Shuffle: the
// files never follow each other.
struct Property {
    const char* name;
    // Used for the introspection text only. The type on the wire comes from the QVariant that
    // `get` returns, so the two must be kept in step: "x" needs a qint64, "d" a double.
    const char* type;    // D-Bus signature
    // Also for introspection only. Set does not look here: a new writable property needs a branch
    // of its own in answerProperties.
    const char* access;  // "read" or "readwrite", as introspection spells it
    // A plain function pointer: the getters capture nothing, which lets the tables be constexpr.
    QVariant (*get)(const Shown&);
};

constexpr Property kRootProperties[] = {
    {"CanQuit", "b", "read", [](const Shown&) { return QVariant(true); }},
    {"CanRaise", "b", "read", [](const Shown&) { return QVariant(true); }},
    {"HasTrackList", "b", "read", [](const Shown&) { return QVariant(false); }},
    {"Identity", "s", "read", [](const Shown&) { return QVariant(QStringLiteral("Plyra")); }},
    {"DesktopEntry", "s", "read", [](const Shown&) { return QVariant(QStringLiteral("plyra")); }},
    {"SupportedUriSchemes", "as", "read", [](const Shown&) { return QVariant(supportedUriSchemes()); }},
    {"SupportedMimeTypes", "as", "read", [](const Shown& s) { return QVariant(s.mimeTypes); }},
};

// CanPlay and CanPause depend on whether a file is open, not on whether it is playing. Position is
// listed so that Get and GetAll can answer it; announceChanges takes it out again before
// comparing.
constexpr Property kPlayerProperties[] = {
    {"PlaybackStatus", "s", "read", [](const Shown& s) { return QVariant(statusText(s.player.status())); }},
    {"LoopStatus", "s", "readwrite",
     [](const Shown& s) { return QVariant(QLatin1String(s.player.repeats() ? kLoopTrack : kLoopNone)); }},
    {"Rate", "d", "readwrite", [](const Shown& s) { return QVariant(s.player.rate()); }},
    {"Metadata", "a{sv}", "read", [](const Shown& s) { return QVariant(metadataOf(s.player)); }},
    {"Volume", "d", "readwrite", [](const Shown& s) { return QVariant(s.player.volume()); }},
    {"Position", "x", "read", [](const Shown& s) { return QVariant::fromValue<qint64>(s.player.positionUs()); }},
    {"MinimumRate", "d", "read", [](const Shown&) { return QVariant(kMinimumRate); }},
    {"MaximumRate", "d", "read", [](const Shown&) { return QVariant(kMaximumRate); }},
    {"CanGoNext", "b", "read", [](const Shown&) { return QVariant(false); }},
    {"CanGoPrevious", "b", "read", [](const Shown&) { return QVariant(true); }},
    {"CanPlay", "b", "read", [](const Shown& s) { return QVariant(!s.player.track().path.empty()); }},
    {"CanPause", "b", "read", [](const Shown& s) { return QVariant(!s.player.track().path.empty()); }},
    {"CanSeek", "b", "read", [](const Shown& s) { return QVariant(s.player.canSeek()); }},
    {"CanControl", "b", "read", [](const Shown&) { return QVariant(true); }},
};

// The properties of `interface`; none for an interface the player does not have.
std::span<const Property> propertiesOf(const QString& interface)
{
    if (interface == QLatin1String(kRootInterface)) return kRootProperties;
    if (interface == QLatin1String(kPlayerInterface)) return kPlayerProperties;
    return {};
}

// Points into a constant table, so the result stays valid for the whole run. It is null for an
// unknown interface as well as for an unknown name, and names must match exactly, case included.
const Property* findProperty(const QString& interface, const QString& name)
{
    for (const Property& p : propertiesOf(interface))
        if (name == QLatin1String(p.name)) return &p;
    return nullptr;
}

// Written by hand, unlike the properties: a method added to actionFor shows up in introspection
// only when it is added here or in the list below.
constexpr char kRootMethods[] = R"(    <method name="Raise"/>
    <method name="Quit"/>
)";

constexpr char kPlayerMethods[] = R"(    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
)";

// The calls described here are the ones answerProperties takes, with the same signatures; the
// signal is the one announceChanges sends.
constexpr char kPropertiesXml[] = R"(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="in" name="property_name" type="s"/>
      <arg direction="out" name="value" type="v"/>
    </method>
    <method name="GetAll">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="out" name="properties" type="a{sv}"/>
    </method>
    <method name="Set">
      <arg direction="in" name="interface_name" type="s"/>
      <arg direction="in" name="property_name" type="s"/>
      <arg direction="in" name="value" type="v"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)";

QString interfaceXml(const char* interface, const char* methods, std::span<const Property> properties)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(QLatin1String(interface));
    xml += QLatin1String(methods);
    for (const Property& p : properties)
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(QLatin1String(p.name), QLatin1String(p.type), QLatin1String(p.access));
    return xml + QStringLiteral("  </interface>\n");
}

const QString& introspection()
{
    // Built on the first call and kept, which is enough because the tables never change. C++ runs
    // this initialisation once even if two threads arrive together.
    static const QString xml = interfaceXml(kRootInterface, kRootMethods, kRootProperties) +
                               interfaceXml(kPlayerInterface, kPlayerMethods, kPlayerProperties) +
                               QLatin1String(kPropertiesXml);
    return xml;
}

QDBusMessage invalidArgs(const QDBusMessage& message, const QString& why)
{
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), why);
}

}  // namespace

// The watch gets its callback here but is not started; setPlayer does that once there is something
// to compare.
MprisObject::MprisObject(QDBusConnection bus, QStringList mimeTypes)
    : m_bus(std::move(bus)), m_mimeTypes(mimeTypes), m_watch(kWatchPeriod, [this] { announceChanges(); })
{
}

MprisObject::~MprisObject() = default;

// A null player detaches the object: the watch stops, and actions still in the queue find no
// player and do nothing.
void MprisObject::setPlayer(Player* player, std::function<void()> raise)
{
    m_player = player;
    m_raise = std::move(raise);
    {
        const std::lock_guard<std::mutex> lock(m_openLock);
        m_newestOpen.reset();  // an open on its way to another player is dropped with it
    }
    m_announced.clear();
    if (m_player != nullptr) {
        // The state at this moment is the baseline and is not announced. Clients that want it ask
        // with GetAll; only what differs from it later is sent.
        m_announced = properties(QString::fromLatin1(kPlayerInterface));
        // Jumps made before the player was attached count as told, so they cause no Seeked signal.
        m_announcedJumps = m_player->positionJumps();
        m_watch.start();
    } else {
        m_watch.stop();
    }
}

QString MprisObject::introspect(const QString&) const
{
    // Gives the interface elements only; handleCall puts the document type and the node element
    // around them when it answers Introspect itself.
    return introspection();
}

void MprisObject::runOnWindowThread(std::function<void()> fn)
{
    // Queued even on the window thread: a call from the bus never runs inside the bus's own
    // dispatching. Dropped when this object is gone. A failure shows its box, as the window's
    // own click would.
    QMetaObject::invokeMethod(
        this, [fn = std::move(fn)] { ui::detail::runShowingErrors(fn); }, Qt::QueuedConnection);
}

bool MprisObject::handleMessage(const QDBusMessage& message, const QDBusConnection&)
{
    // The signature goes along as an argument of its own, and the checks further on use that
    // argument, not the message's.
    return handleCall(message, message.signature());
}

bool MprisObject::handleCall(const QDBusMessage& message, const QString& signature)
{
    // False leaves the message to the caller. Once it is known to be a method call the result is
    // true, because a reply or an error is sent now or from the queue.
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    const QString interface = message.interface();
    if (interface == QLatin1String(kIntrospectable) && message.member() == QLatin1String("Introspect")) {
        QString xml = QStringLiteral("<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
                                     "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n");
        xml += introspection() + QStringLiteral("</node>\n");
        m_bus.send(message.createReply(xml));
        return true;
    }
    if (interface == QLatin1String(kPropertiesInterface)) {
        // The message is captured by value because this function returns before the answer is
        // made. Sharing the queue with the actions also keeps the order: a Get that arrives after
        // a Seek is answered after the Seek has run.
        runOnWindowThread([this, message, signature] { answerProperties(message, signature); });
        return true;
    }
    QDBusMessage error;
    // There are three outcomes. No action means a refusal, with `error` filled in; an empty action
    // means the call is answered but nothing is queued; any other is queued. `error` may be set
    // beside an action, and then it is sent in place of the plain reply.
    const std::optional<Action> action = actionFor(message, signature, error);
    if (!action) {
        m_bus.send(error);
        return true;
    }
    // The caller has its answer at once: a call that shows a box on the window cannot keep it
    // waiting. An action may come with a refusal (OpenUri of a file that cannot be opened).
    m_bus.send(error.type() == QDBusMessage::ErrorMessage ? error : message.createReply());
    if (!*action) return true;  // taken by a call already on its way
    runOnWindowThread([this, action = *action] {
        // The player may have been detached between the answer and this turn of the loop. The
        // caller has its reply by then, so the action is simply dropped.
        if (m_player == nullptr) return;
        action(*m_player);
        // Announced right after the action, so clients need not wait for the next tick of the
        // watch.
        announceChanges();
    });
    return true;
}

// Checks the arguments and returns what is to be done, without touching the player: that is left
// to the returned action, on the window thread. Its one lasting effect is on m_newestOpen, which
// OpenUri replaces.
std::optional<MprisObject::Action> MprisObject::actionFor(const QDBusMessage& message, const QString& signature,
                                                          QDBusMessage& error) const
{
    const QString interface = message.interface();
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // D-Bus allows a method call that names no interface. Such a call is looked up in both, which
    // works because no method name occurs in both.
    const bool root = interface.isEmpty() || interface == QLatin1String(kRootInterface);
    const bool player = interface.isEmpty() || interface == QLatin1String(kPlayerInterface);
    const auto noArguments = [&]() -> bool {
        // The signature is tested, not the argument list, and the error is filled in here, so
        // callers only have to return nothing.
        if (signature.isEmpty()) return true;
        error = invalidArgs(message, member + QStringLiteral(" takes no arguments"));
        return false;
    };

    if (root && member == QLatin1String("Raise")) {
        if (!noArguments()) return std::nullopt;
        return [this](Player&) {
            // Read when the action runs, so it is the function setPlayer was given last, and it
            // may be empty.
            if (m_raise) m_raise();
        };
    }
    if (root && member == QLatin1String("Quit")) {
        if (!noArguments()) return std::nullopt;
        return [](Player& p) { p.quit(); };
    }
    if (player) {
        using Simple = void (Player::*)();
        // Methods without arguments need only a row here, and a line in kPlayerMethods to be seen
        // by introspection.
        const std::pair<const char*, Simple> simple[] = {
            {"Play", &Player::play}, {"Pause", &Player::pause},       {"PlayPause", &Player::playPause},
            {"Stop", &Player::stop}, {"Previous", &Player::previous},
        };
        for (const auto& [name, method] : simple) {
            if (member != QLatin1String(name)) continue;
            if (!noArguments()) return std::nullopt;
            // The member pointer is copied into the action, because the table is gone by the time
            // the action runs.
            return [m = method](Player& p) { (p.*m)(); };
        }
        if (member == QLatin1String("Next")) {
            // There is no next file to go to (CanGoNext is false): nothing happens.
            if (!noArguments()) return std::nullopt;
            return [](Player&) {};
        }
        if (member == QLatin1String("Seek")) {
            // Passing this test is what makes args.at(0) below valid: "x" is exactly one signed
            // 64-bit number.
            if (signature != QLatin1String("x")) {
                error = invalidArgs(message, QStringLiteral("Seek takes an offset (x) in microseconds"));
                return std::nullopt;
            }
            const qint64 offset = args.at(0).toLongLong();
            return [offset](Player& p) {
                if (!p.canSeek()) return;
                const std::int64_t length = p.track().lengthUs;
                // An offset from the bus may be anything: far past either end is that end.
                std::int64_t to = 0;
                // Position 5000000 with offset -8000000 gives -3000000, which the clamp raises to
                // 0. The largest possible offset overflows, is set to the largest number and then
                // comes down to the track's length.
                if (__builtin_add_overflow(p.positionUs(), offset, &to))
                    to = offset > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
                // The inner max keeps the upper bound from falling below 0, since std::clamp is
                // undefined when its bounds are reversed. A length below zero therefore leads to
                // position 0.
                to = std::clamp<std::int64_t>(to, 0, std::max<std::int64_t>(length, 0));
                p.setPosition(to);  // the jump is announced with the other changes
            };
        }
        if (member == QLatin1String("SetPosition")) {
            if (signature != QLatin1String("ox")) {
                error = invalidArgs(message, QStringLiteral("SetPosition takes a track (o) and a position (x)"));
                return std::nullopt;
            }
            const QString track = args.at(0).value<QDBusObjectPath>().path();
            const qint64 position = args.at(1).toLongLong();
            // The track is compared when the action runs, not when the call arrives: an open
            // queued before it may have changed the track.
            return [track, position](Player& p) {
                // A position for another track than the current one, or outside it, is ignored.
                if (!p.canSeek() || track != trackIdOf(p) || position < 0 || position > p.track().lengthUs) return;
                // The end itself is allowed: with a length of 10000000, position 10000000 is set
                // and 10000001 is ignored. Seek differs here, as it moves such a target to the
                // end.
                p.setPosition(position);
            };
        }
        if (member == QLatin1String("OpenUri")) {
            if (signature != QLatin1String("s")) {
                error = invalidArgs(message, QStringLiteral("OpenUri takes a URI (s)"));
                return std::nullopt;
            }
            const QString uri = args.at(0).toString();
            // From here on `path` holds either an absolute local path or a stream's URL, and
            // isStreamUrl tells them apart.
            std::optional<std::string> path = localPathOfUri(uri);
            // A stream opens as its URL; whether it plays, the window's box says.
            if (!path && supportedUriSchemes().contains(QUrl(uri, QUrl::StrictMode).scheme().toLower()) &&
                media::isStreamUrl(uri.toStdString()))
                path = uri.toStdString();
            if (!path) {
                error = invalidArgs(message,
                                    QStringLiteral("only local files and streams of the supported schemes are opened"));
                return std::nullopt;
            }
            // A local file that cannot be opened is refused to the caller, and handed to the
            // window all the same, whose box says why where the user looks.
            if (!media::isStreamUrl(*path) && !isOpenableFile(*path))
                error = invalidArgs(message, QString::fromStdString(refusalOf(*path)));
            // Only the newest file from outside waits to be opened: a flood of calls opens one
            // file, the last, not each of them in turn.
            {
                const std::lock_guard<std::mutex> lock(m_openLock);
                // If calls for a, b and c arrive before the window thread gets its turn, a queues
                // the action, b and c only replace the name, and c alone is opened.
                const bool onItsWay = m_newestOpen.has_value();
                m_newestOpen = *path;
                // An empty action inside a filled optional: handleCall answers the caller but
                // queues nothing, since the action already waiting will take the new name.
                if (onItsWay) return Action{};
            }
            return [this](Player& p) {
                std::string newest;
                {
                    const std::lock_guard<std::mutex> lock(m_openLock);
                    // The slot is empty when setPlayer has dropped the file meanwhile, or when an
                    // earlier action still in the queue took it. The empty string then stands for
                    // "nothing to open".
                    newest = m_newestOpen.value_or(std::string());
                    m_newestOpen.reset();
                }
                // The lock is released before the open, which may take long. A call that arrives
                // during it finds the slot empty and queues an action of its own.
                if (!newest.empty()) p.openFiles({newest});
            };
        }
    }
    // Reached when no branch above knew the member, or when the interface is not one of the
    // player's.
    error = message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                     QStringLiteral("no method %1 in interface %2").arg(member, interface));
    return std::nullopt;
}

// Runs on the window thread, as handleCall queues it, and sends its own reply on each path, since
// the bus side has returned long before.
void MprisObject::answerProperties(const QDBusMessage& message, const QString& signature)
{
    const QString member = message.member();
    const QVariantList args = message.arguments();
    // A call can still be in the queue when the player is detached. It gets an error at once, so
    // that its caller does not wait for a timeout.
    if (m_player == nullptr) {
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                            QStringLiteral("the player has no window")));
        return;
    }
    // Member and signature are matched together here and below. That makes the args.at() calls
    // valid, and sends a known member with wrong arguments to the error at the end.
    if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
        const QString interface = args.at(0).toString();
        // properties() would give an empty map for an unknown interface, which looks like a valid
        // answer; the caller gets an error instead.
        if (interface != QLatin1String(kRootInterface) && interface != QLatin1String(kPlayerInterface)) {
            m_bus.send(invalidArgs(message, QStringLiteral("no interface ") + interface));
            return;
        }
        m_bus.send(message.createReply(properties(interface)));
        return;
    }
    if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
        const Property* property = findProperty(args.at(0).toString(), args.at(1).toString());
        if (property == nullptr) {
            m_bus.send(invalidArgs(
                message,
                QStringLiteral("no property %1 in interface %2").arg(args.at(1).toString(), args.at(0).toString())));
            return;
        }
        const QVariant value = property->get(Shown{*m_player, m_mimeTypes});
        // Get is declared to return a variant ("v"). Without the QDBusVariant around it the value
        // would travel as its bare type.
        m_bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
        return;
    }
    if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
        const QString interface = args.at(0).toString();
        const QString name = args.at(1).toString();
        // The new value arrives wrapped in a variant and is unwrapped first, so that the type
        // checks below see the type the caller sent.
        const QVariant value = args.at(2).value<QDBusVariant>().variant();
        if (interface == QLatin1String(kPlayerInterface) && name == QLatin1String("Volume")) {
            bool ok = false;
            const double volume = value.toDouble(&ok);
            if (!ok || value.metaType().id() != QMetaType::Double || std::isnan(volume)) {
                m_bus.send(invalidArgs(message, QStringLiteral("Volume is a number (d)")));
                return;
            }
            m_bus.send(message.createReply());
            // A negative volume becomes 0. There is no upper limit here: 1.5 is passed to the
            // player as 1.5.
            m_player->setVolume(std::max(volume, 0.0));
            announceChanges();
            return;
        }
        if (interface == QLatin1String(kPlayerInterface) && name == QLatin1String("LoopStatus")) {
            // Any type but a string becomes an empty string, which matches neither word and is
            // refused below.
            const QString loop = value.metaType().id() == QMetaType::QString ? value.toString() : QString();
            if (loop != QLatin1String(kLoopNone) && loop != QLatin1String(kLoopTrack)) {
                // "Playlist" too: the files never follow each other.
                m_bus.send(invalidArgs(message, QStringLiteral("LoopStatus is \"None\" or \"Track\" (s)")));
                return;
            }
            m_bus.send(message.createReply());
            // The caller has its reply already, so a failure can only be traced. The comparison
            // after it still runs and tells clients the state the player is really in.
            try {
                m_player->setRepeat(loop == QLatin1String(kLoopTrack));
            } catch (const std::exception& e) {
                trace("desktop: setting the loop status from the bus failed: %s", e.what());
            }
            announceChanges();
            return;
        }
        if (interface == QLatin1String(kPlayerInterface) && name == QLatin1String("Rate")) {
            const double rate = value.toDouble();
            if (value.metaType().id() != QMetaType::Double || std::isnan(rate)) {
                m_bus.send(invalidArgs(message, QStringLiteral("Rate is a number (d)")));
                return;
            }
            // The reply accepts the call, not the exact number: 10.0 is set as 4.0 and 0.1 as
            // 0.25, and a negative rate also becomes 0.25. Clients learn of a changed rate from
            // PropertiesChanged.
            m_bus.send(message.createReply());
            try {
                // 0.0 is no rate to play at: it pauses, as Pause does. Others are kept within
                // the range the player plays at.
                if (rate == 0.0)
                    m_player->pause();
                else
                    m_player->setRate(std::clamp(rate, kMinimumRate, kMaximumRate));
            } catch (const std::exception& e) {
                trace("desktop: setting the rate from the bus failed: %s", e.what());
            }
            announceChanges();
            return;
        }
        m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"),
                                            QStringLiteral("%1 cannot be set").arg(name)));
        return;
    }
    m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                        QStringLiteral("no method %1 with arguments (%2)").arg(member, signature)));
}

// Reads every property of the interface afresh from the player. GetAll sends the result as it is,
// and announceChanges uses it for comparing. It is empty without a player or for an unknown
// interface.
QVariantMap MprisObject::properties(const QString& interface) const
{
    QVariantMap map;
    if (m_player == nullptr) return map;
    const Shown shown{*m_player, m_mimeTypes};
    for (const Property& p : propertiesOf(interface))
        map.insert(QLatin1String(p.name), p.get(shown));
    return map;
}

void MprisObject::announceChanges()
{
    if (m_player == nullptr) return;
    // A jump first: a client that hears of a new status or track after it asks for the position
    // anyway.
    const std::uint64_t jumps = m_player->positionJumps();
    // Jumps are counted, not queued: if the count went from 3 to 5 since the last look, one Seeked
    // goes out, with the position as it is now.
    if (jumps != m_announcedJumps) {
        m_announcedJumps = jumps;
        m_bus.send(QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QString::fromLatin1(kPlayerInterface),
                                              QStringLiteral("Seeked"))
                   << QVariant::fromValue<qint64>(m_player->positionUs()));
    }
    QVariantMap now = properties(QString::fromLatin1(kPlayerInterface));
    now.remove(QStringLiteral("Position"));  // moves all the time; clients ask for it, or hear Seeked
    QVariantMap changed;
    // After a pause only PlaybackStatus may differ, and then the map holds that single entry. A
    // name missing from m_announced gives an invalid value, which differs from a real one, so it
    // is sent.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (m_announced.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    m_announced = now;
    // Most calls from the watch may find nothing new; they end here and put nothing on the bus.
    if (changed.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QString::fromLatin1(kPropertiesInterface),
                                   QStringLiteral("PropertiesChanged"));
    // The order is fixed by the signal's signature: interface, changed values, invalidated names.
    // The last list is empty because each changed property is sent with its new value.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList{};
    m_bus.send(signal);
}

}  // namespace platform::desktop::detail
