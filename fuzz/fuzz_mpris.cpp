// Fuzzes the player's side of the session bus with any method call another program could send:
// any interface and member (the real ones most often), any arguments of the bus's basic types,
// against a player in any state. What reaches the player must make sense whatever came in: a
// position within the file, a volume that is a number and not below 0, an absolute path.

#include "platform/desktop/detail/mpris_object.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace platform::desktop;

namespace {

// The trap ends the process at once, so the fuzzer keeps the input that broke a rule.
void check(bool ok)
{
    if (!ok) __builtin_trap();
}

// Stands in for the real player: the setters check what the bus object passes on, and the getters
// answer from the public fields, which the fuzz target fills anew for most of its state before the
// calls.
class CheckingPlayer : public Player {
public:
    void play() override {}
    void pause() override {}
    void playPause() override {}
    void stop() override {}
    void previous() override {}
    // Both ends are allowed: with a length of 5000000, 0 and 5000000 pass and 5000001 traps. A
    // length of zero or below leaves 0 as the one accepted position.
    void setPosition(std::int64_t us) override { check(us >= 0 && us <= (length > 0 ? length : 0)); }
    // Negative zero passes, since it compares equal to 0.0, and so does positive infinity.
    void setVolume(double v) override { check(!std::isnan(v) && v >= 0.0); }
    void setRate(double r) override { check(!std::isnan(r) && r > 0.0); }
    double rate() const override { return 1.0; }
    void openFiles(const std::vector<std::string>& paths) override
    {
        check(paths.size() == 1 && !paths[0].empty() && paths[0][0] == '/');
    }
    void quit() override {}
    PlaybackStatus status() const override { return PlaybackStatus(state % 3); }
    TrackInfo track() const override
    {
        TrackInfo t;
        // With nothing open the track keeps its default values, so the bus object must also cope
        // with a track that has no path or length.
        if (open) {
            t.path = "/x.wav";
            t.lengthUs = length;
            t.number = 1;
        }
        return t;
    }
    std::int64_t positionUs() const override { return position; }
    double volume() const override { return 0.5; }
    bool canSeek() const override { return seekable; }
    void setRepeat(bool on) override { repeating = on; }
    bool repeats() const override { return repeating; }
    std::uint64_t positionJumps() const override { return jumps; }

    bool open = true;
    bool repeating = false;
    std::uint64_t jumps = 0;
    bool seekable = true;
    int state = 0;
    std::int64_t length = 0;
    std::int64_t position = 0;
};

// The index ranges drawn below are written as plain numbers (0 to 14 here, 0 to 4 and 0 to 7 for
// the next two tables), so they must change along with the entries.
const char* const kMembers[] = {"Seek",      "SetPosition", "OpenUri", "Play",     "Pause",
                                "PlayPause", "Stop",        "Next",    "Previous", "Raise",
                                "Quit",      "Get",         "GetAll",  "Set",      "Introspect"};
const char* const kInterfaces[] = {"org.mpris.MediaPlayer2.Player", "org.mpris.MediaPlayer2",
                                   "org.freedesktop.DBus.Properties", "org.freedesktop.DBus.Introspectable", ""};
const char* const kNames[] = {"Volume",   "Rate",    "Position", "PlaybackStatus",
                              "Metadata", "CanSeek", "Identity", "LoopStatus"};

// About half the texts are property names, a quarter interface names and the rest free text. Once
// the input has run out, both draws give false and the result is an empty text.
QString text(FuzzedDataProvider& in)
{
    if (in.ConsumeBool()) return QString::fromLatin1(kNames[in.ConsumeIntegralInRange<std::size_t>(0, 7)]);
    if (in.ConsumeBool()) return QString::fromLatin1(kInterfaces[in.ConsumeIntegralInRange<std::size_t>(0, 4)]);
    return QString::fromUtf8(in.ConsumeRandomLengthString(64));
}

// One argument of a basic type, with its signature.
QVariant argument(FuzzedDataProvider& in, QString& signature, int depth = 0)
{
    // The variant case can be drawn only at depth 0, so a variant never holds another and the
    // recursion ends after one level.
    switch (in.ConsumeIntegralInRange<int>(0, depth == 0 ? 7 : 6)) {
    case 0: signature += 'x'; return QVariant::fromValue<qlonglong>(in.ConsumeIntegral<std::int64_t>());
    case 1: signature += 'd'; return QVariant(in.ConsumeFloatingPoint<double>());
    case 2:
        signature += 'd';
        {
            // The plain draw above yields finite numbers only, so NaN and the infinities have to
            // come from this table.
            const double special[] = {NAN, INFINITY, -INFINITY, -0.0, 1e308, -1e308, 5e-324};
            return QVariant(special[in.ConsumeIntegralInRange<std::size_t>(0, 6)]);
        }
    case 3: signature += 's'; return QVariant(text(in));
    case 4:
        signature += 'o';
        return QVariant::fromValue(QDBusObjectPath(in.ConsumeBool() ? QStringLiteral("/org/mpris/MediaPlayer2/Track/1")
                                                                    : QStringLiteral("/a/b")));
    case 5: signature += 'i'; return QVariant(in.ConsumeIntegral<std::int32_t>());
    case 6: signature += 'b'; return QVariant(in.ConsumeBool());
    default: {
        signature += 'v';
        // A variant's signature is just 'v', whatever it holds, so the inner type's letter goes
        // into a string that is dropped.
        QString inner;
        return QVariant::fromValue(QDBusVariant(argument(in, inner, depth + 1)));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_mpris";
    static char* argv[] = {name, nullptr};
    // The application keeps references to argc and argv, which is why they are static too.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static CheckingPlayer player;
    // Built once and kept for all inputs. Constructing the connection by name opens none, and the
    // player is static because the object goes on using it.
    static detail::MprisObject* object = [] {
        auto* o = new detail::MprisObject(QDBusConnection(QString()), {});
        o->setPlayer(&player, [] {});
        return o;
    }();

    FuzzedDataProvider in(data, size);
    player.open = in.ConsumeBool();
    player.seekable = in.ConsumeBool();
    player.state = in.ConsumeIntegralInRange<int>(0, 2);
    // Half the lengths are any 64-bit value, negative ones included; the others stay within 2^40
    // microseconds, about 12.7 days.
    player.length =
        in.ConsumeBool() ? in.ConsumeIntegral<std::int64_t>() : in.ConsumeIntegralInRange<std::int64_t>(0, 1LL << 40);
    // The position may lie outside the file. The upper bound is held at 0 because the provider
    // aborts on a range whose maximum is below its minimum.
    player.position = in.ConsumeBool()
                          ? in.ConsumeIntegral<std::int64_t>()
                          : in.ConsumeIntegralInRange<std::int64_t>(0, player.length > 0 ? player.length : 0);

    // Each pass draws at least one byte, so the loop ends; the calls of one input share the same
    // player state.
    while (in.remaining_bytes() > 0) {
        const QString interface = in.ConsumeBool()
                                      ? QString::fromLatin1(kInterfaces[in.ConsumeIntegralInRange<std::size_t>(0, 4)])
                                      : text(in);
        // Seven in eight members are real names.
        const QString member = in.ConsumeIntegralInRange<int>(0, 7) != 0
                                   ? QString::fromLatin1(kMembers[in.ConsumeIntegralInRange<std::size_t>(0, 14)])
                                   : text(in);
        QDBusMessage message =
            QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.plyra"),
                                           QStringLiteral("/org/mpris/MediaPlayer2"), interface, member);
        QVariantList args;
        QString signature;
        const int count = in.ConsumeIntegralInRange<int>(0, 3);
        // Each argument appends its letter as it is drawn, so signature and values stay in step:
        // an object path followed by a 64-bit integer gives "ox".
        for (int i = 0; i < count; ++i)
            args << argument(in, signature);
        message.setArguments(args);
        object->handleCall(message, signature);
        // Runs whatever the call left queued now, so that a failing check falls on the input that
        // caused it.
        QCoreApplication::processEvents();
    }
    return 0;
}
