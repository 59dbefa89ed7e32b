#include "tests/sim/fd_read.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// krn-supply-sim as a program: ready lines, answers on UDP and on the
// pseudo-terminal link, clean exit on SIGTERM that removes its links.
class TestSimExe : public QObject {
    Q_OBJECT
private slots:
    void servesUdpAndSerialAndExitsOnSigterm();
    void portRangeAndOptions();
    void badArgumentsFail_data();
    void badArgumentsFail();

private:
    // Starts the program and collects `count` ready lines.
    static QStringList start(QProcess& process, const QStringList& args, int count);
};

QStringList TestSimExe::start(QProcess& process, const QStringList& args, int count)
{
    process.start(KRN_SUPPLY_SIM, args);
    if (!process.waitForStarted(5000))
        return {};
    QStringList lines;
    QElapsedTimer t;
    t.start();
    while (lines.size() < count && t.elapsed() < 10000) {
        if (!process.canReadLine() && !process.waitForReadyRead(100))
            continue;
        while (process.canReadLine())
            lines.append(QString::fromLocal8Bit(process.readLine()).trimmed());
    }
    return lines;
}

namespace {

quint16 portOf(const QString& readyLine)
{
    return quint16(readyLine.section(u':', -1).toUInt());
}

QByteArray exchange(QUdpSocket& socket, quint16 port, const QByteArray& line)
{
    socket.writeDatagram(line, QHostAddress::LocalHost, port);
    if (!socket.waitForReadyRead(3000))
        return {};
    return socket.receiveDatagram().data();
}

} // namespace

void TestSimExe::servesUdpAndSerialAndExitsOnSigterm()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyKRN0");
    QProcess sim;
    const QStringList ready = start(sim, {"--udp", "127.0.0.1:0", "--serial", link, "--load", "2"}, 2);
    QCOMPARE(ready.size(), 2);
    QVERIFY2(QRegularExpression("^ready udp 127\\.0\\.0\\.1:[1-9][0-9]*$").match(ready[0]).hasMatch(),
             qPrintable(ready[0]));
    QCOMPARE(ready[1], "ready serial " + link);

    QUdpSocket socket;
    QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
    const QByteArray gall = exchange(socket, portOf(ready[0]), "GALL\r");
    QCOMPARE(gall.size(), 60);
    QVERIFY(gall.endsWith("\rOK\r"));
    // 5 V on the 2 ohm load wants 2.5 A against the 1 A setpoint: constant current.
    QCOMPARE(exchange(socket, portOf(ready[0]), "GETD\r"), QByteArray("020010001\rOK\r"));

    QVERIFY(QFileInfo(link).isSymLink());
    const int fd = ::open(QFile::encodeName(link).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "GALL\r", 5) == 5);
    const QByteArray got = readFd(fd, 60);
    ::close(fd);
    QCOMPARE(got, gall);

    sim.terminate(); // SIGTERM
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
}

void TestSimExe::portRangeAndOptions()
{
    // Find three free consecutive ports; another test may take one meanwhile, so retry.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const quint16 first = probe.localPort();
        if (first > 65533)
            continue;
        probe.close();
        QProcess sim;
        const QString range = QString("127.0.0.1:%1-%2").arg(first).arg(first + 2);
        const QStringList ready = start(sim, {"--udp", range, "--range", "2", "--other-port", "--seed", "3"}, 3);
        if (ready.size() < 3) {
            sim.kill();
            sim.waitForFinished();
            continue;
        }
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress::LocalHost, 0));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(ready[i], QString("ready udp 127.0.0.1:%1").arg(first + i));
            socket.writeDatagram("GALL\r", QHostAddress::LocalHost, quint16(first + i));
            QVERIFY(socket.waitForReadyRead(3000));
            const QNetworkDatagram d = socket.receiveDatagram();
            QCOMPARE(d.data().at(1), '2');                  // --range 2
            QVERIFY(quint16(d.senderPort()) != first + i);  // --other-port
        }
        ::kill(pid_t(sim.processId()), SIGINT);
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 0);
        return;
    }
    QSKIP("no three free consecutive ports on loopback");
}

void TestSimExe::badArgumentsFail_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing to serve") << QStringList{};
    QTest::newRow("bad host") << QStringList{"--udp", "nohost:4001"};
    QTest::newRow("reversed range") << QStringList{"--udp", "127.0.0.1:4005-4001"};
    QTest::newRow("bad range digit") << QStringList{"--udp", "127.0.0.1:0", "--range", "3"};
    QTest::newRow("bad drop") << QStringList{"--udp", "127.0.0.1:0", "--drop", "2"};
}

void TestSimExe::badArgumentsFail()
{
    QFETCH(QStringList, args);
    QProcess sim;
    sim.start(KRN_SUPPLY_SIM, args);
    QVERIFY(sim.waitForFinished(5000));
    QVERIFY(sim.exitCode() != 0);
    QVERIFY(!sim.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TestSimExe)
#include "test_sim_exe.moc"
