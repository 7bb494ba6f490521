#pragma once
// The player on the session bus: the object /org/mpris/MediaPlayer2 with the MPRIS 2 root and
// Player interfaces and their properties. Internal to platform/desktop.
//
// Threads: made, given its player and destroyed on the window thread. The bus may deliver
// messages on its own thread: handleMessage() only checks what it can check without the window
// (the arguments, whether a URI names a local file), answers method calls at once and carries
// the call itself to the window thread, where the Player runs it. Properties are read on the
// window thread and answered from there. Nothing from the bus reaches a shell or a program.

#include "platform/desktop/detail/bus_names.h"
#include "platform/desktop/detail/change_watch.h"
#include "platform/desktop/player.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace platform::desktop::detail {

class MprisObject : public QDBusVirtualObject {
public:
    MprisObject(QDBusConnection bus, QStringList mimeTypes);
    ~MprisObject() override;

    // From now on calls reach `player` (null: they are refused); `raise` brings the window to
    // the front. Window thread.
    void setPlayer(Player* player, std::function<void()> raise);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    // handleMessage with the signature of the message's arguments given: a message made in this
    // process (the fuzz target's) has none of its own until it is sent.
    bool handleCall(const QDBusMessage& message, const QString& signature);

private:
    // The Player's side of a method call that passed the checks: window thread.
    using Action = std::function<void(Player&)>;
    // What a method call asks for, or an error reply when it cannot be taken.
    std::optional<Action> actionFor(const QDBusMessage& message, const QString& signature, QDBusMessage& error) const;
    void runOnWindowThread(std::function<void()> fn);
    void answerProperties(const QDBusMessage& message, const QString& signature);
    // The properties of `interface` as the player shows them now (none without a player).
    QVariantMap properties(const QString& interface) const;
    // Sends Seeked for a jump of the position and PropertiesChanged for what changed since the
    // last look.
    void announceChanges();

    QDBusConnection m_bus;
    QStringList m_mimeTypes;
    Player* m_player = nullptr;
    std::function<void()> m_raise;
    ChangeWatch m_watch;                 // announces what changed after the window thread ran something
    QVariantMap m_announced;             // the Player properties as last announced
    std::uint64_t m_announcedJumps = 0;  // the player's count of position jumps, as last announced
    // The newest file of OpenUri calls, while an open is on its way to the window thread.
    // Written by the bus's thread, taken by the window thread.
    mutable std::mutex m_openLock;
    mutable std::optional<std::string> m_newestOpen;  // guarded by m_openLock
};

}  // namespace platform::desktop::detail
