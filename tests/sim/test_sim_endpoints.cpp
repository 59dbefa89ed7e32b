#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"
#include "tests/sim/fd_read.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A console-side socket on loopback.
struct Client {
    QUdpSocket socket;
    Client() { socket.bind(QHostAddress::LocalHost, 0); }
    void send(const QByteArray& data, quint16 port) { socket.writeDatagram(data, QHostAddress::LocalHost, port); }
    // The next datagram within the wait, or a null datagram.
    QNetworkDatagram next(int waitMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!socket.hasPendingDatagrams() && t.elapsed() < waitMs)
            QTest::qWait(2);
        return socket.hasPendingDatagrams() ? socket.receiveDatagram() : QNetworkDatagram();
    }
};

} // namespace

class TestSimEndpoints : public QObject {
    Q_OBJECT
private slots:
    void udpAnswersTheSender();
    void udpSeveralLinesInOneDatagram();
    void udpFaults();
    void udpSilentAndBack();
    void ptyAnswersLinesInPieces();
    void ptyWithSerialPort();
    void ptyLinkIsMadeAndRemoved();
};

void TestSimEndpoints::udpAnswersTheSender()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    QVERIFY(supply.port() != 0);
    QSignalSpy lines(&supply, &SimEndpoint::lineReceived);
    Client client;
    client.send("GALL\r", supply.port());
    const QNetworkDatagram d = client.next();
    QCOMPARE(d.data().size(), 60);
    QVERIFY(d.data().endsWith("\rOK\r"));
    QCOMPARE(quint16(d.senderPort()), supply.port());
    QCOMPARE(supply.received(), QStringList{"GALL"});
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.at(0).at(0).toString(), "GALL");

    // What the console sends changes the model it talks to.
    client.send("SOUT0\r", supply.port());
    QCOMPARE(client.next().data(), QByteArray("OK\r"));
    QVERIFY(!supply.model().outputOn());
    supply.clearReceived();
    QVERIFY(supply.received().isEmpty());
}

void TestSimEndpoints::udpSeveralLinesInOneDatagram()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Client client;
    client.send("GOVP\rBAD\rGOCP", supply.port());
    QCOMPARE(client.next().data(), QByteArray("1600\rOK\r"));
    QCOMPARE(client.next().data(), QByteArray("5000\rOK\r"));
    QVERIFY(client.next(100).isNull()); // "BAD" gets no answer
    QCOMPARE(supply.received(), (QStringList{"GOVP", "BAD", "GOCP"}));
}

void TestSimEndpoints::udpFaults()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Client client;

    supply.faults().otherPort = true;
    client.send("GETD\r", supply.port());
    QNetworkDatagram d = client.next();
    QCOMPARE(d.data().size(), 13);
    QCOMPARE(quint16(d.senderPort()), supply.otherPort());
    QVERIFY(supply.otherPort() != supply.port());

    supply.faults() = SimFaults{};
    supply.faults().delayMs = 150;
    QElapsedTimer t;
    t.start();
    client.send("GETD\r", supply.port());
    d = client.next();
    QCOMPARE(d.data().size(), 13);
    QVERIFY(t.elapsed() >= 150);

    supply.faults() = SimFaults{};
    supply.faults().truncate = true;
    client.send("GALL\r", supply.port());
    QCOMPARE(client.next().data().size(), 30);

    supply.faults() = SimFaults{};
    supply.faults().dropFraction = 1.0;
    client.send("GETD\r", supply.port());
    QVERIFY(client.next(150).isNull());
    QCOMPARE(supply.received().size(), 4);
}

void TestSimEndpoints::udpSilentAndBack()
{
    SimUdpSupply supply;
    QVERIFY(supply.listen());
    Client client;
    supply.faults().silent = true;
    client.send("SOUT0\r", supply.port());
    QVERIFY(client.next(150).isNull());
    QVERIFY(supply.model().outputOn()); // a supply that is gone changes nothing
    QCOMPARE(supply.received(), QStringList{"SOUT0"});

    // A reply delayed past the moment the supply went away is not sent either.
    supply.faults().silent = false;
    supply.faults().delayMs = 100;
    client.send("GETD\r", supply.port());
    QTest::qWait(20);
    supply.faults().silent = true;
    QVERIFY(client.next(250).isNull());

    supply.faults() = SimFaults{};
    client.send("GETD\r", supply.port());
    QCOMPARE(client.next().data().size(), 13);
}

void TestSimEndpoints::ptyAnswersLinesInPieces()
{
    SimSerialSupply supply;
    QVERIFY(supply.open());
    QVERIFY(supply.slavePath().startsWith("/dev/"));
    const int fd = ::open(QFile::encodeName(supply.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(fd >= 0);
    QVERIFY(::write(fd, "GA", 2) == 2);
    QTest::qWait(30);
    QVERIFY(supply.received().isEmpty()); // no CR yet
    QVERIFY(::write(fd, "LL\rGOV", 6) == 6);
    const QByteArray gall = readFd(fd, 60);
    QCOMPARE(gall.size(), 60);
    QVERIFY(gall.endsWith("\rOK\r"));
    QVERIFY(::write(fd, "P\r", 2) == 2);
    QCOMPARE(readFd(fd, 8), QByteArray("1600\rOK\r"));
    QCOMPARE(supply.received(), (QStringList{"GALL", "GOVP"}));
    ::close(fd);

    // The supply keeps answering after the console closed and reopened the port.
    const int again = ::open(QFile::encodeName(supply.slavePath()).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(again >= 0);
    QVERIFY(::write(again, "GETD\r", 5) == 5);
    QCOMPARE(readFd(again, 13).size(), 13);
    ::close(again);
}

// The console's serial transport opens the device with QSerialPort at 9600 8N1.
void TestSimEndpoints::ptyWithSerialPort()
{
    SimSerialSupply supply;
    QVERIFY(supply.open());
    for (int round = 0; round < 2; ++round) {
        QSerialPort port(supply.slavePath());
        port.setBaudRate(9600);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.clear();
        port.write("GETD\r");
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < 13 && t.elapsed() < 2000) {
            QTest::qWait(5);
            got += port.readAll();
        }
        QCOMPARE(got, QByteArray("050005000\rOK\r"));
        port.close();
    }
}

void TestSimEndpoints::ptyLinkIsMadeAndRemoved()
{
    QTemporaryDir dir;
    const QString link = dir.filePath("ttyKRN0");
    {
        SimSerialSupply supply;
        QVERIFY(supply.open(link));
        QCOMPARE(supply.linkPath(), link);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), supply.slavePath());

        // A second supply replaces a stale link, but never a real file.
        SimSerialSupply second;
        QVERIFY(second.open(link));
        QCOMPARE(QFileInfo(link).symLinkTarget(), second.slavePath());
        supply.close(); // the link is no longer its own: left alone
        QVERIFY(QFileInfo(link).isSymLink());
    }
    QVERIFY(!QFileInfo(link).exists() && !QFileInfo(link).isSymLink());

    const QString plain = dir.filePath("plain");
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SimSerialSupply supply;
    QVERIFY(!supply.open(plain));
    QVERIFY(!supply.isOpen());
    QVERIFY(QFileInfo(plain).isFile());
}

QTEST_GUILESS_MAIN(TestSimEndpoints)
#include "test_sim_endpoints.moc"
