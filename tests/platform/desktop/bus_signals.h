#pragma once
// What a client connection hears of the player's signals, in order: the member and its arguments.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <vector>

class BusSignals : public QObject {
    Q_OBJECT
public:
    // Listens on `client` to `member` of `interface` sent by the player's object `path`.
    BusSignals(QDBusConnection& client, const QString& path, const QString& interface, const QString& member)
    {
        m_connected = client.connect(QString(), path, interface, member, this, SLOT(heard(QDBusMessage)));
    }
    bool connected() const { return m_connected; }
    std::vector<QDBusMessage> messages;

public slots:
    void heard(const QDBusMessage& message) { messages.push_back(message); }

private:
    bool m_connected = false;
};
