// Desktop notifications over a private session bus that the test starts
// (dbus-daemon): a raised alarm reaches the freedesktop notification
// service with its summary, body and urgency; without the service the text
// comes back as undelivered, for the window to show itself.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "alarms/desktop_notifier.h"

// The notification service as the desktop offers it, on its own connection.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries;
    QStringList bodies;
    QList<int> urgencies;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int)
    {
        summaries << summary;
        bodies << body;
        urgencies << hints.value(QStringLiteral("urgency")).toInt();
        return uint(summaries.size());
    }
};

class TestAlarmNotifier : public QObject {
    Q_OBJECT
private:
    QProcess bus_;
    QString address_;

private slots:
    void initTestCase()
    {
        bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address")});
        QVERIFY2(bus_.waitForStarted(5000), qPrintable(bus_.errorString()));
        QVERIFY(QTest::qWaitFor([this] { return bus_.canReadLine(); }, 5000));
        address_ = QString::fromLatin1(bus_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
        // Before the first use of the session bus in this process.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toLatin1());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }
    void cleanupTestCase()
    {
        bus_.terminate();
        bus_.waitForFinished(3000);
    }

    void withoutTheServiceTheTextComesBack()
    {
        DesktopNotifier notifier;
        QSignalSpy undelivered(&notifier, &DesktopNotifier::undelivered);
        notifier.notify(QStringLiteral("Alarm over-v on slot-03"), QStringLiteral("voltage_high 17 V"),
                        AlarmSeverity::Warning);
        QVERIFY(undelivered.wait(5000));
        QCOMPARE(undelivered.at(0).at(0).toString(), QStringLiteral("Alarm over-v on slot-03"));
        QCOMPARE(undelivered.at(0).at(1).toString(), QStringLiteral("voltage_high 17 V"));
    }

    void theServiceGetsTheAlarm()
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(address_, QStringLiteral("desktop"));
        QVERIFY(desktop.isConnected());
        NotificationService service;
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));

        DesktopNotifier notifier;
        QSignalSpy undelivered(&notifier, &DesktopNotifier::undelivered);
        notifier.notify(QStringLiteral("Alarm lost on single"), QStringLiteral("link_lost 60 s"), AlarmSeverity::Critical);
        notifier.notify(QStringLiteral("Alarm hot on slot-01"), QStringLiteral("power_high 41 W"), AlarmSeverity::Info);
        QVERIFY(QTest::qWaitFor([&] { return service.summaries.size() == 2; }, 5000));
        QCOMPARE(service.summaries, (QStringList{"Alarm lost on single", "Alarm hot on slot-01"}));
        QCOMPARE(service.bodies.front(), QStringLiteral("link_lost 60 s"));
        QCOMPARE(service.urgencies, (QList<int>{2, 0}));
        QTest::qWait(100);
        QCOMPARE(undelivered.count(), 0);
        desktop.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }
};

QTEST_GUILESS_MAIN(TestAlarmNotifier)
#include "test_alarm_notifier.moc"
