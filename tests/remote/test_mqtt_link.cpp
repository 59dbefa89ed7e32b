// The MQTT link's reconnection against a listener that takes each connection
// and drops it at once (no broker answers): it tries again and again, never
// sooner than 1 s after the last try, waiting longer each time. The waits
// are checked from below only; the 30 s ceiling is the library's setting.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "remote/mqtt_link.h"

class TestMqttLink : public QObject {
    Q_OBJECT
private slots:
    void reconnectsWithAGrowingPause_data();
    void reconnectsWithAGrowingPause();
};

void TestMqttLink::reconnectsWithAGrowingPause_data()
{
    QTest::addColumn<bool>("listening");
    // A listener that drops what it takes: the library's own reconnection.
    QTest::newRow("connection dropped") << true;
    // Nothing listens yet when the link starts, then the dropping listener:
    // the link's own first tries until the library takes over.
    QTest::newRow("nothing there at first") << false;
}

void TestMqttLink::reconnectsWithAGrowingPause()
{
    QFETCH(bool, listening);
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    if (!listening)
        probe.close();

    QTcpServer dropper;
    QList<qint64> tries;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&dropper, &QTcpServer::newConnection, &dropper, [&] {
        while (QTcpSocket* s = dropper.nextPendingConnection()) {
            tries << clock.elapsed();
            s->abort();
            s->deleteLater();
        }
    });
    if (listening) {
        probe.close();
        QVERIFY(dropper.listen(QHostAddress::LocalHost, port));
    }

    MqttTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.port = port;
    target.prefix = QStringLiteral("krn/t");
    MqttLink link(target, QStringLiteral("krn-backoff-test"), {});
    QString error;
    QVERIFY2(link.start(&error), qPrintable(error));
    if (!listening) {
        QTest::qWait(1500); // a first try or two find nothing
        QVERIFY(dropper.listen(QHostAddress::LocalHost, port));
    }
    // Three tries after the first: pauses of at least 1, 2 and 4 s if it
    // doubles; load only makes them longer.
    QVERIFY2(QTest::qWaitFor([&] { return tries.size() >= 4; }, 90000), qPrintable(QString::number(tries.size())));
    QVERIFY(!link.isConnected());
    QList<qint64> pauses;
    for (qsizetype i = 1; i < tries.size(); ++i)
        pauses << tries[i] - tries[i - 1];
    const QString shown = [&] {
        QStringList t;
        for (qint64 p : pauses)
            t << QString::number(p);
        return t.join(QLatin1Char(' '));
    }();
    qInfo("pauses between tries (ms): %s", qPrintable(shown));
    for (qsizetype i = 0; i < pauses.size(); ++i)
        QVERIFY2(pauses[i] >= 900, qPrintable(shown));
    // It grows: the last pause is at least twice the shortest possible.
    QVERIFY2(pauses.last() >= 1900, qPrintable(shown));
    QVERIFY2(tries.last() - tries.first() >= 900 + 900 + 1900, qPrintable(shown));
}

QTEST_GUILESS_MAIN(TestMqttLink)
#include "test_mqtt_link.moc"
