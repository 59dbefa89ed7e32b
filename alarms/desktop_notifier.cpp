#include "alarms/desktop_notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

void DesktopNotifier::notify(const QString& summary, const QString& body, AlarmSeverity severity)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        emit undelivered(summary, body, QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Urgency: 0 low, 1 normal, 2 critical (stays until dismissed).
    const uchar urgency = severity == AlarmSeverity::Critical ? 2 : severity == AlarmSeverity::Warning ? 1 : 0;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency));
    call << QCoreApplication::applicationName() << uint(0) << QStringLiteral("dialog-warning") << summary << body
         << QStringList() << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, summary, body] {
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            emit undelivered(summary, body, reply.error().message());
        watcher->deleteLater();
    });
}
