// The player on a private session bus, called as any client calls it: each method reaches the
// player on the window thread, with its arguments checked and its limits kept; properties read
// what the player shows; what other programs hand over is taken only when it is a local file.

#include "platform/desktop/detail/mpris_object.h"
#include "platform/ui/application.h"

#include "tests/platform/desktop/bus_signals.h"
#include "tests/support/command.h"
#include "tests/support/eventually_pumping.h"

#include <gtest/gtest.h>

#include <limits>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <unistd.h>

using namespace platform::desktop;
using namespace platform::desktop::detail;

namespace {

// A player that writes down what it is asked to do, on which thread.
class RecordingPlayer : public Player {
public:
    // What was asked, in order, each with its argument as text. takeCalls() empties it.
    std::vector<std::string> calls;
    // Set by the first call from another thread and not cleared again, so a later takeCalls()
    // still reports it.
    bool offThread = false;
    PlaybackStatus state = PlaybackStatus::stopped;
    // A track 20 seconds long, in microseconds, with the id 7 that ends its object path on the
    // bus. With `position` at 10 seconds there is room to seek both ways.
    TrackInfo current{"/music/song.mp3", "Song", 20000000, 7, "Singer", "Album"};
    std::int64_t position = 10000000;
    double level = 0.5;
    double tempo = 1.0;
    bool seekable = true;

    // Every request goes through here, so each one is checked for its thread.
    void note(const std::string& what)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
        calls.push_back(what);
    }
    void play() override { note("play"); }
    void pause() override { note("pause"); }
    void playPause() override { note("playPause"); }
    void stop() override { note("stop"); }
    void previous() override { note("previous"); }
    // Only written down: `position` stays where it is, so seeks made one after another all start
    // from the same place.
    void setPosition(std::int64_t us) override { note("setPosition " + std::to_string(us)); }
    // Four characters of the number are kept: 0.3 is "0.300000" and is noted as "0.30". A shorter
    // text such as "inf" stays whole.
    void setVolume(double v) override { note("setVolume " + std::to_string(v).substr(0, 4)); }
    void setRate(double r) override { note("setRate " + std::to_string(r).substr(0, 4)); }
    // Notes the first path only; an empty list would throw here.
    void openFiles(const std::vector<std::string>& paths) override { note("open " + paths.at(0)); }
    void quit() override { note("quit"); }
    // Unlike the other requests this one also changes what the player reports, so a test can set
    // the loop status and read it back.
    void setRepeat(bool on) override
    {
        note(on ? "repeat on" : "repeat off");
        repeating = on;
    }
    PlaybackStatus status() const override { return state; }
    TrackInfo track() const override { return current; }
    std::int64_t positionUs() const override { return position; }
    double volume() const override { return level; }
    double rate() const override { return tempo; }
    bool canSeek() const override { return seekable; }
    bool repeats() const override { return repeating; }
    std::uint64_t positionJumps() const override { return jumps; }

    bool repeating = false;
    // Counts the jumps of the position. A test raises it together with `position` to make a jump,
    // and changes `position` alone for ordinary playing.
    std::uint64_t jumps = 0;
};

// Each test gets a bus daemon of its own with two connections to it: the player's object is served
// on one, and the test calls it through the other. Both ends live in this process and on this
// thread, so an answer comes only while events are pumped.
class MprisTest : public ::testing::Test {
protected:
    // The application is made once for the suite. Its thread is the one note() compares with, and
    // its event loop runs the posted calls.
    static void SetUpTestSuite() { ASSERT_TRUE(platform::ui::ensureApplication()); }

    void SetUp() override
    {
        // The daemon goes to the background and prints its address and its process id on standard
        // output, read here as two lines in that order.
        std::istringstream started(testsupport::commandOutput(
            {"dbus-daemon", "--session", "--fork", "--nopidfile", "--print-pid=1", "--print-address=1"}));
        std::string pid;
        std::getline(started, address);
        std::getline(started, pid);
        // Without a process id there is no bus, and the conversion below would throw on the empty
        // text.
        ASSERT_FALSE(pid.empty()) << "no session bus";
        busPid = static_cast<pid_t>(std::stol(pid));
        const QString a = QString::fromStdString(address);
        // Two names make two separate connections; the same name twice would give the same
        // connection.
        server = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(a, QStringLiteral("server")));
        client = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(a, QStringLiteral("client")));
        ASSERT_TRUE(server->isConnected() && client->isConnected());
        object = std::make_unique<MprisObject>(*server, QStringList{QStringLiteral("audio/mpeg")});
        // The object is registered before the service name is taken, so whoever sees the name
        // finds the object behind it.
        ASSERT_TRUE(server->registerVirtualObject(QString::fromLatin1(kObjectPath), object.get()));
        ASSERT_TRUE(server->interface()->registerService(QString::fromLatin1(kServiceName)).isValid());
        // Raising the window is not part of Player, so it comes as a function of its own, noted in
        // the same list to keep its place in the order.
        object->setPlayer(&player, [this] { player.note("raise"); });

        // A real file, for OpenUri refuses what is not there; the process id keeps it apart from
        // those of other runs.
        file = std::filesystem::temp_directory_path() / ("plyra-mpris-" + std::to_string(::getpid()) + ".mp3");
        std::ofstream(file) << "x";
    }

    // Undoes SetUp from the inside out: the player is taken from the object, the object from the
    // bus, and only then are the connections dropped. It also runs after a SetUp that failed.
    void TearDown() override
    {
        object->setPlayer(nullptr, {});
        server->unregisterObject(QString::fromLatin1(kObjectPath));
        object.reset();
        server.reset();
        client.reset();
        // Qt keeps a connection under its name until this call. Left there, the next test would
        // get the old one, to a daemon already ended, instead of one to its own.
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        // The forked daemon would outlive the test. The check matters: kill() with -1 goes to
        // every process it may signal, and with 0 to the test's own group.
        if (busPid > 0) ::kill(busPid, SIGTERM);
        std::filesystem::remove(file);
    }

    // Calls the player as another program would, and lets the window thread run what it posted.
    QDBusMessage call(const char* interface, const char* member, const QVariantList& args = {})
    {
        QDBusMessage message =
            QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                           QString::fromLatin1(interface), QString::fromLatin1(member));
        message.setArguments(args);
        // A blocking call would hold up the very thread that has to run the player's side. The
        // timeout of 5000 ms turns a lost answer into an error reply.
        QDBusPendingCall pending = client->asyncCall(message, 5000);
        EXPECT_TRUE(testsupport::eventuallyPumping([&] { return pending.isFinished(); })) << member;
        QCoreApplication::processEvents();  // the posted part of a method call
        return pending.reply();
    }
    // Runs `change` as a handler of the window thread runs.
    static void inHandler(std::function<void()> change)
    {
        // Queued, so it runs from the event loop after the caller has gone on. What `change`
        // refers to must live until then; the tests pump events until they see its effect.
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(change), Qt::QueuedConnection);
    }
    // A call on the player interface, where most of the methods are.
    QDBusMessage player_(const char* member, const QVariantList& args = {})
    {
        return call(kPlayerInterface, member, args);
    }
    // Reads a property through the standard Properties interface, as a desktop does.
    QVariant get(const char* interface, const char* name)
    {
        const QDBusMessage reply =
            call("org.freedesktop.DBus.Properties", "Get", {QString::fromLatin1(interface), QString::fromLatin1(name)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The value comes wrapped in a variant and is unwrapped here. After an error reply there
        // is nothing to unwrap and the result is an invalid QVariant, which reads as empty or
        // zero.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // Hands out the calls noted since the last time and leaves the list empty, so each check
    // covers only what came after the one before.
    std::vector<std::string> takeCalls()
    {
        EXPECT_FALSE(player.offThread) << "the player was called off the window thread";
        return std::exchange(player.calls, {});
    }

    std::string address;
    // Stays -1 until the daemon has told its id, so TearDown knows whether there is one to stop.
    pid_t busPid = -1;
    std::unique_ptr<QDBusConnection> server, client;
    std::unique_ptr<MprisObject> object;
    // Declared after `object` and so destroyed before it; that is why TearDown first takes the
    // player from the object.
    RecordingPlayer player;
    std::filesystem::path file;
};

TEST_F(MprisTest, MethodsReachThePlayerOnTheWindowThread)
{
    // Each method answers its caller, Next too, though it leaves no call behind.
    for (const char* member : {"Play", "Pause", "PlayPause", "Stop", "Previous", "Next"})
        EXPECT_EQ(player_(member).type(), QDBusMessage::ReplyMessage) << member;
    EXPECT_EQ(call(kRootInterface, "Raise").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(kRootInterface, "Quit").type(), QDBusMessage::ReplyMessage);
    // Next does nothing: there is no next file.
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"play", "pause", "playPause", "stop", "previous", "raise", "quit"}));

    // Wrong arguments are refused before anything happens.
    EXPECT_EQ(player_("Play", {1}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // A string is not taken for a number, even when it holds digits.
    EXPECT_EQ(player_("Seek", {QStringLiteral("5")}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(player_("Jump").errorName(), "org.freedesktop.DBus.Error.UnknownMethod");
    EXPECT_TRUE(takeCalls().empty());
}

// The two methods treat the ends differently: Seek, an offset from the present position, stops at
// the end it would pass, while SetPosition, a place in a named track, is dropped when it lies
// outside.
TEST_F(MprisTest, SeekAndSetPositionStayInsideTheTrack)
{
    // The last part of the path is the id of the current track, 7 in RecordingPlayer.
    const QVariant track = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/7")));
    const QVariant other = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/6")));
    // From 10000000, +5000000 gives 15000000; +60000000 would be 70000000 and stops at the length,
    // 20000000; -60000000 would be -50000000 and stops at 0.
    player_("Seek", {QVariant::fromValue<qint64>(5000000)});
    player_("Seek", {QVariant::fromValue<qint64>(60000000)});
    player_("Seek", {QVariant::fromValue<qint64>(-60000000)});
    player_("SetPosition", {track, QVariant::fromValue<qint64>(12000000)});
    // A client may act on a track that has since been replaced. The id shows it, and the call must
    // not move the new one.
    player_("SetPosition", {other, QVariant::fromValue<qint64>(12000000)});  // another track
    player_("SetPosition", {track, QVariant::fromValue<qint64>(21000000)});  // past the end
    player_("SetPosition", {track, QVariant::fromValue<qint64>(-1)});        // before the start
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"setPosition 15000000", "setPosition 20000000", "setPosition 0",
                                                     "setPosition 12000000"}));
    // When the track can't be sought, even a good position reaches nothing.
    player.seekable = false;
    player_("Seek", {QVariant::fromValue<qint64>(5000000)});
    player_("SetPosition", {track, QVariant::fromValue<qint64>(12000000)});
    EXPECT_TRUE(takeCalls().empty());
}

// Numbers from the bus may be anything the type holds: a seek far past either end is that end,
// and a volume that is no number is refused, never handed on.
TEST_F(MprisTest, ExtremeNumbersFromTheBusStayInsideTheTrackAndTheVolume)
{
    const QVariant track = QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/Track/7")));
    struct Seek {
        qint64 offset;
        const char* reaches;
    };
    // The position is 10000000, so the largest offset added to it would overflow 64 bits. The last
    // case is the largest whose sum still fits: it comes to exactly the maximum, and is then held
    // to the track's length.
    const Seek seeks[] = {
        {std::numeric_limits<qint64>::max(), "setPosition 20000000"},
        {std::numeric_limits<qint64>::min(), "setPosition 0"},
        {std::numeric_limits<qint64>::max() - 10000000, "setPosition 20000000"},
    };
    for (const Seek& seek : seeks) {
        EXPECT_EQ(player_("Seek", {QVariant::fromValue<qint64>(seek.offset)}).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(takeCalls(), std::vector<std::string>{seek.reaches}) << seek.offset;
    }
    // Absolute positions need no sum, but they lie outside the track and are ignored like any
    // other such position.
    player_("SetPosition", {track, QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max())});
    player_("SetPosition", {track, QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min())});
    EXPECT_TRUE(takeCalls().empty());

    // Sets the volume over the bus and gives back the reply, so that a refusal can be told from a
    // value that was adjusted.
    const auto setVolume = [&](double value) {
        return call("org.freedesktop.DBus.Properties", "Set",
                    {QString::fromLatin1(kPlayerInterface), QStringLiteral("Volume"),
                     QVariant::fromValue(QDBusVariant(value))});
    };
    EXPECT_EQ(setVolume(std::numeric_limits<double>::quiet_NaN()).errorName(),
              "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_TRUE(takeCalls().empty());
    // Minus infinity is still ordered against zero and becomes 0.00; plus infinity reaches the
    // player as it is.
    EXPECT_EQ(setVolume(-std::numeric_limits<double>::infinity()).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"setVolume 0.00"});
    EXPECT_EQ(setVolume(std::numeric_limits<double>::infinity()).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"setVolume inf"});
}

// OpenUri opens a local file; one that cannot be opened (not there, a device, a folder) is
// refused to the caller and still handed to the window, whose box says why. What names no
// local file reaches nothing.
TEST_F(MprisTest, OpenUriOpensLocalFilesAndStreamsAndTheWindowSaysWhyItRefusesAFile)
{
    // The path is encoded into a URI as a client would send it, and the player must get the plain
    // path back.
    const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    EXPECT_EQ(player_("OpenUri", {uri}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"open " + file.string()});
    // In turn a missing file, a device and a folder. The caller gets an error that names the path,
    // and the player gets the open request all the same.
    for (const char* path : {"/nonexistent.mp3", "/dev/zero", "/tmp"}) {
        const QDBusMessage answer = player_("OpenUri", {QStringLiteral("file://") + QLatin1String(path)});
        EXPECT_EQ(answer.errorName(), "org.freedesktop.DBus.Error.InvalidArgs") << path;
        EXPECT_NE(answer.errorMessage().toStdString().find(path), std::string::npos)
            << answer.errorMessage().toStdString();
        EXPECT_EQ(takeCalls(), std::vector<std::string>{std::string("open ") + path});
    }
    // A stream opens as its URL; the window says whether it plays.
    EXPECT_EQ(player_("OpenUri", {QStringLiteral("https://localhost/radio.mp3")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"open https://localhost/radio.mp3"});
    // None of these gets as far as the player: a path without a scheme, file: and http: without
    // the slashes, a scheme that isn't supported, another host, and an escaped zero byte.
    for (const QString& refused : {QStringLiteral("/etc/passwd"), QStringLiteral("file:song.mp3"),
                                   QStringLiteral("gopher://localhost/radio.mp3"), QStringLiteral("http:radio.mp3"),
                                   QStringLiteral("file://otherhost/tmp/x.mp3"), QStringLiteral("file:///a%00b.mp3")}) {
        EXPECT_EQ(player_("OpenUri", {refused}).errorName(), "org.freedesktop.DBus.Error.InvalidArgs")
            << refused.toStdString();
    }
    EXPECT_TRUE(takeCalls().empty());
}

// A flood of OpenUri calls that come faster than the window opens files opens one file, the
// newest, once the window thread runs: not each of them in turn.
TEST_F(MprisTest, AFloodOfOpensOpensOnlyTheNewest)
{
    // Fifty files that all exist, so none of the calls is dropped for want of its file.
    std::vector<std::string> files;
    for (int i = 0; i < 50; ++i) {
        files.push_back(file.string() + "." + std::to_string(i) + ".mp3");
        std::ofstream(files.back()) << "x";
    }
    // Calls as the bus delivers them, faster than the window thread runs; on a connection of
    // its own that sends nowhere, as a call made here was never received.
    MprisObject flooded(QDBusConnection(QString()), {});
    // The same recording player serves this second object; raising is of no interest here.
    flooded.setPlayer(&player, [] {});
    // The second round shows that the first left nothing waiting: an open is posted again after
    // the earlier one has run.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& f : files) {
            QDBusMessage message =
                QDBusMessage::createMethodCall(QString::fromLatin1(kServiceName), QString::fromLatin1(kObjectPath),
                                               QString::fromLatin1(kPlayerInterface), QStringLiteral("OpenUri"));
            message << QUrl::fromLocalFile(QString::fromStdString(f)).toString(QUrl::FullyEncoded);
            // Called directly and without pumping events in between, so all fifty are taken before
            // the window thread can open one. "s" is the D-Bus signature of a single string
            // argument.
            ASSERT_TRUE(flooded.handleCall(message, QStringLiteral("s")));
        }
        // Runs what was posted; one open, with the last path, must be all that comes of it.
        QCoreApplication::processEvents();
        EXPECT_EQ(takeCalls(), std::vector<std::string>{"open " + files.back()}) << "round " << round;
    }
    // The player outlives this local object, so it is taken back before the object goes.
    flooded.setPlayer(nullptr, {});
    for (const std::string& f : files)
        std::filesystem::remove(f);
}

TEST_F(MprisTest, PropertiesSayWhatThePlayerShows)
{
    EXPECT_EQ(get(kRootInterface, "Identity").toString(), "Plyra");
    EXPECT_EQ(get(kRootInterface, "DesktopEntry").toString(), "plyra");
    // Local files, and the streams the media engine has a source for (GStreamer's good plugins).
    const QStringList schemes = get(kRootInterface, "SupportedUriSchemes").toStringList();
    EXPECT_EQ(schemes.value(0), "file");
    EXPECT_TRUE(schemes.contains("http") && schemes.contains("https")) << schemes.join(' ').toStdString();
    EXPECT_FALSE(schemes.contains("gopher"));
    // The list given to MprisObject in SetUp comes back unchanged.
    EXPECT_EQ(get(kRootInterface, "SupportedMimeTypes").toStringList(), QStringList{"audio/mpeg"});
    EXPECT_TRUE(get(kRootInterface, "CanRaise").toBool());

    EXPECT_EQ(get(kPlayerInterface, "PlaybackStatus").toString(), "Stopped");
    // The state is changed directly in the player, with no notice to the object: a property is
    // read from the player when it is asked for.
    player.state = PlaybackStatus::paused;
    EXPECT_EQ(get(kPlayerInterface, "PlaybackStatus").toString(), "Paused");
    EXPECT_EQ(get(kPlayerInterface, "Position").toLongLong(), 10000000);
    EXPECT_FALSE(get(kPlayerInterface, "CanGoNext").toBool());
    EXPECT_TRUE(get(kPlayerInterface, "CanSeek").toBool());

    // Qt doesn't know what type a nested map should have and hands it over still packed, so it has
    // to be streamed into a QVariantMap.
    const QDBusArgument metadataArg = get(kPlayerInterface, "Metadata").value<QDBusArgument>();
    QVariantMap metadata;
    metadataArg >> metadata;
    EXPECT_EQ(metadata.value("xesam:title").toString(), "Song");
    EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{"Singer"});
    EXPECT_EQ(metadata.value("xesam:album").toString(), "Album");
    // The player holds a path; on the bus it is shown as a file URI.
    EXPECT_EQ(metadata.value("xesam:url").toString(), "file:///music/song.mp3");
    EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 20000000);
    // The track id has to travel as an object path, not as a string, and matches the one
    // SetPosition expects.
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(metadata.value("mpris:trackid")).path(), "/org/mpris/MediaPlayer2/Track/7");

    // Volume is the one property others may set, and only to a number.
    EXPECT_DOUBLE_EQ(get(kPlayerInterface, "Volume").toDouble(), 0.5);
    // Writes any property of the player interface, so that refusals for a wrong type and for a
    // read-only property can be told apart by their error names.
    const auto set = [&](const char* name, const QVariant& value) {
        return call("org.freedesktop.DBus.Properties", "Set",
                    {QString::fromLatin1(kPlayerInterface), QString::fromLatin1(name),
                     QVariant::fromValue(QDBusVariant(value))});
    };
    EXPECT_EQ(set("Volume", 0.3).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(set("Volume", QStringLiteral("loud")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(set("PlaybackStatus", QStringLiteral("Playing")).errorName(),
              "org.freedesktop.DBus.Error.PropertyReadOnly");
    // Of the three writes above only the accepted one reached the player.
    EXPECT_EQ(takeCalls(), std::vector<std::string>{"setVolume 0.30"});

    // Nothing said, nothing shown: no artist, no album, no length when it is not known.
    player.current = TrackInfo{"/music/raw.pcm", "raw.pcm", 0, 8, "", ""};
    // A fresh map, so that no key of the first track can be taken for one of this track.
    QVariantMap bare;
    get(kPlayerInterface, "Metadata").value<QDBusArgument>() >> bare;
    // The title is still there, so the missing keys below are not just an empty reply.
    EXPECT_EQ(bare.value("xesam:title").toString(), "raw.pcm");
    EXPECT_FALSE(bare.contains("xesam:artist") || bare.contains("xesam:album") || bare.contains("mpris:length"))
        << bare.keys().join(' ').toStdString();
}

TEST_F(MprisTest, LoopStatusIsTheRepeatBothWaysAndThereIsNoShuffle)
{
    const auto set = [&](const QVariant& value) {
        return call("org.freedesktop.DBus.Properties", "Set",
                    {QString::fromLatin1(kPlayerInterface), QStringLiteral("LoopStatus"),
                     QVariant::fromValue(QDBusVariant(value))});
    };
    EXPECT_EQ(get(kPlayerInterface, "LoopStatus").toString(), "None");
    // Set behind the object's back, which shows that reading follows the player and not the last
    // value written over the bus.
    player.repeating = true;
    EXPECT_EQ(get(kPlayerInterface, "LoopStatus").toString(), "Track");
    // setRepeat() of the recording player stores the value, so the next read shows the whole way
    // round: bus, player, bus.
    EXPECT_EQ(set(QStringLiteral("None")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get(kPlayerInterface, "LoopStatus").toString(), "None");
    EXPECT_EQ(set(QStringLiteral("Track")).type(), QDBusMessage::ReplyMessage);
    // The files never follow each other: no playlist to loop, and no shuffle.
    EXPECT_EQ(set(QStringLiteral("Playlist")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // A number is refused because LoopStatus is a string.
    EXPECT_EQ(set(1).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // One call for each accepted value; the two refused ones left nothing.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"repeat off", "repeat on"}));
    // Called directly and not through get(), which would count the error reply as a failure.
    const QDBusMessage shuffle = call("org.freedesktop.DBus.Properties", "Get",
                                      {QString::fromLatin1(kPlayerInterface), QStringLiteral("Shuffle")});
    EXPECT_EQ(shuffle.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // The description of the object must agree with what it does: LoopStatus can be written, and
    // Shuffle isn't mentioned.
    const QDBusMessage xml = call("org.freedesktop.DBus.Introspectable", "Introspect");
    const QString text = xml.arguments().value(0).toString();
    EXPECT_TRUE(text.contains("name=\"LoopStatus\" type=\"s\" access=\"readwrite\""));
    EXPECT_FALSE(text.contains("Shuffle"));
}

// A rate outside 0.25 to 4.0 is moved to the nearer end and the write still succeeds; only a value
// that is no number is an error.
TEST_F(MprisTest, RateIsReadAndSetWithinItsRangeAndZeroPauses)
{
    EXPECT_DOUBLE_EQ(get(kPlayerInterface, "MinimumRate").toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(get(kPlayerInterface, "MaximumRate").toDouble(), 4.0);
    player.tempo = 1.21;
    EXPECT_DOUBLE_EQ(get(kPlayerInterface, "Rate").toDouble(), 1.21);

    const auto setRate = [&](const QVariant& value) {
        return call(
            "org.freedesktop.DBus.Properties", "Set",
            {QString::fromLatin1(kPlayerInterface), QStringLiteral("Rate"), QVariant::fromValue(QDBusVariant(value))});
    };
    // In turn: 0.75 and 3.0 pass as they are, 9.0 becomes 4.00, 0.2 and -1.0 become 0.25, and 0.0
    // asks for a pause and sets no rate.
    for (const double rate : {0.75, 3.0, 9.0, 0.2, -1.0, 0.0})
        EXPECT_EQ(setRate(rate).type(), QDBusMessage::ReplyMessage) << rate;
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"setRate 0.75", "setRate 3.00", "setRate 4.00", "setRate 0.25",
                                                     "setRate 0.25", "pause"}));

    EXPECT_EQ(setRate(QStringLiteral("fast")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    // A NaN is a double by its type but compares false with both ends of the range, so it has to
    // be refused by a check of its own.
    EXPECT_EQ(setRate(std::nan("")).errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(MprisTest, AJumpOfThePositionIsHeardAsSeekedAndOnlyThen)
{
    // Both signals are listened for on the client's connection, so they are heard only if they
    // really crossed the bus.
    BusSignals seeked(*client, QString::fromLatin1(kObjectPath), QString::fromLatin1(kPlayerInterface),
                      QStringLiteral("Seeked"));
    BusSignals changed(*client, QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"));
    ASSERT_TRUE(seeked.connected() && changed.connected());
    // The match rules reach the bus before anything is announced.
    call("org.freedesktop.DBus.Peer", "Ping");

    // What the desktop shows changes in the window's handlers: a change made in one is heard;
    // the position moving on as it plays is no jump, and nothing is said of it.
    inHandler([&] {
        // The position moves by two seconds but `jumps` stays the same, which is what ordinary
        // playing looks like.
        player.position = 12000000;
        player.state = PlaybackStatus::playing;
    });
    ASSERT_TRUE(testsupport::eventuallyPumping([&] { return !changed.messages.empty(); })) << "no PropertiesChanged";
    // PropertiesChanged carries the interface name, then the map of changed values, then the names
    // without values; the map is the second argument.
    const QVariantMap status = qdbus_cast<QVariantMap>(changed.messages.at(0).arguments().value(1));
    EXPECT_EQ(status.value("PlaybackStatus").toString(), "Playing");
    EXPECT_FALSE(status.contains("Position"));
    EXPECT_TRUE(seeked.messages.empty());

    // A jump is heard once, with where the position now is.
    inHandler([&] {
        // The counter is what makes this a jump. Both are changed in one handler, so the signal
        // can't go out with the old position.
        player.position = 3000000;
        ++player.jumps;
    });
    ASSERT_TRUE(testsupport::eventuallyPumping([&] { return !seeked.messages.empty(); })) << "no Seeked";
    EXPECT_EQ(seeked.messages.at(0).arguments().value(0).toLongLong(), 3000000);
    // Waits on after the first signal, since a second one for the same jump would only come later.
    testsupport::pumpEventsFor(std::chrono::milliseconds(500));
    EXPECT_EQ(seeked.messages.size(), 1u);
}

}  // namespace
