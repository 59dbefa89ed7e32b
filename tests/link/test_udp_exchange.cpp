#include "link/closing_signal.h"
#include "link/multi_link.h"
#include "link/single_link.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A supply on loopback that answers each line with scripted datagrams.
class Peer : public QObject {
public:
    Peer()
    {
        socket.bind(QHostAddress::LocalHost, 0);
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                received.append(QString::fromLatin1(d.data()));
                for (const QByteArray &answer : std::as_const(answers))
                    socket.writeDatagram(answer, d.senderAddress(), quint16(d.senderPort()));
            }
        });
    }
    quint16 port() const { return socket.localPort(); }

    QUdpSocket socket;
    QList<QByteArray> answers;
    QStringList received;
};


struct Fixture {
    ClosingSignal closing;
    SingleLink link{&closing};
    Peer peer;
    int unloads = 0;

    Fixture()
    {
        link.LocalPort = 0;
        link.BindLocalAddress(QStringLiteral("127.0.0.1"));
        link.Winsock1().setRemote(QStringLiteral("127.0.0.1"), peer.port());
        link.Connected = true;
        link.unloadConsole = [this] { ++unloads; };
    }

    QString send(const QString &command, int minLength, float timeout, qint64 *elapsedMs = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        const QString reply =
            QCoro::waitFor(link.SendCommand(command, QString(), minLength, timeout));
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return reply;
    }
};

QCoro::Task<void> IdentifyWithGall(SingleLink *link, int *calls)
{
    ++*calls;
    // The identification's own exchanges must not start another one.
    co_await link->SendCommand(QStringLiteral("GALL"), QString(), 54, 0.2f);
}

} // namespace

class TestUdpExchange : public QObject {
    Q_OBJECT
private slots:
    void replyAgainstMinimumLength_data();
    void replyAgainstMinimumLength();
    void closingBeforeSendSendsNothing();
    void closingDuringWaitEndsItAndUnloads();
    void laterDatagramReplacesEarlier();
    void datagramsFromOthersAreDropped();
    void replyWhileNotConnectedIdentifiesOnce();
    void noIdentificationWhileLoading();
    void multiExchangeKeepsSocketOpen();
    void waitSecondsLastsAndEndsOnClosing();
};

void TestUdpExchange::replyAgainstMinimumLength_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<bool>("waitsFullTimeout");
    QTest::newRow("full GETD reply") << QByteArray("012502500\rOK\r") << 13 << false;
    QTest::newRow("short reply") << QByteArray("OK\r") << 13 << true;
    QTest::newRow("no reply") << QByteArray() << 13 << true;
    QTest::newRow("short command reply") << QByteArray("OK\r") << 3 << false;
}

void TestUdpExchange::replyAgainstMinimumLength()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, minLength);
    QFETCH(bool, waitsFullTimeout);
    Fixture f;
    if (!answer.isEmpty())
        f.peer.answers = {answer};
    const float timeout = 0.3f;
    qint64 elapsed = 0;
    const QString reply = f.send(QStringLiteral("GETD"), minLength, timeout, &elapsed);
    QCOMPARE(reply, QString::fromLatin1(answer));
    QCOMPARE(f.peer.received, QStringList{QStringLiteral("GETD\r")});
    if (waitsFullTimeout)
        QVERIFY2(elapsed >= 300, qPrintable(QString::number(elapsed)));
    // Between exchanges the buffer is empty and the socket closed.
    QVERIFY(f.link.Text1().text().isEmpty());
    QVERIFY(!f.link.Winsock1().isOpen());
}

void TestUdpExchange::closingBeforeSendSendsNothing()
{
    Fixture f;
    f.peer.answers = {"012502500\rOK\r"};
    f.closing.set(true);
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.2f), QString());
    QTest::qWait(50);
    QVERIFY(f.peer.received.isEmpty());
    QCOMPARE(f.unloads, 0);
}

void TestUdpExchange::closingDuringWaitEndsItAndUnloads()
{
    Fixture f; // the peer stays silent
    QTimer::singleShot(50, &f.closing, [&f] { f.closing.set(true); });
    qint64 elapsed = 0;
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 30.0f, &elapsed), QString());
    QVERIFY(elapsed < 30000);
    QCOMPARE(f.unloads, 1);
    QCOMPARE(f.peer.received.size(), 1);
}

void TestUdpExchange::laterDatagramReplacesEarlier()
{
    Fixture f;
    f.peer.answers = {"first\r", "second\r"};
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.3f), QStringLiteral("second\r"));
}

void TestUdpExchange::datagramsFromOthersAreDropped()
{
    Fixture f;
    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    // Once the command is in, a stranger answers first with a full reply,
    // then the supply answers.
    QObject::connect(&f.peer.socket, &QUdpSocket::readyRead, &stranger, [&] {
        stranger.writeDatagram("999999999\rOK\r", QHostAddress::LocalHost, f.link.Winsock1().boundPort());
        QTimer::singleShot(30, &f.peer, [&] {
            f.peer.socket.writeDatagram("012502500\rOK\r", QHostAddress::LocalHost, f.link.Winsock1().boundPort());
        });
    });
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 2.0f), QStringLiteral("012502500\rOK\r"));
    QCOMPARE(f.link.Winsock1().droppedDatagrams(), 1);
}

void TestUdpExchange::replyWhileNotConnectedIdentifiesOnce()
{
    Fixture f;
    f.peer.answers = {"012502500\rOK\r"};
    f.link.Connected = false;
    int calls = 0;
    f.link.identifySupply = [&f, &calls] { return IdentifyWithGall(&f.link, &calls); };
    // Over Ethernet the reply that started the identification is handed on.
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.3f), QStringLiteral("012502500\rOK\r"));
    QCOMPARE(calls, 1);
    QVERIFY(!f.link.Identifying());
    QCOMPARE(f.peer.received, (QStringList{QStringLiteral("GETD\r"), QStringLiteral("GALL\r")}));
    // Still not connected: the next answer starts the next identification.
    f.send(QStringLiteral("GETD"), 13, 0.3f);
    QCOMPARE(calls, 2);
}

void TestUdpExchange::noIdentificationWhileLoading()
{
    Fixture f;
    f.peer.answers = {"012502500\rOK\r"};
    f.link.Connected = false;
    f.link.Loading = true;
    int calls = 0;
    f.link.identifySupply = [&f, &calls] { return IdentifyWithGall(&f.link, &calls); };
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.3f), QStringLiteral("012502500\rOK\r"));
    QCOMPARE(calls, 0);
}

void TestUdpExchange::multiExchangeKeepsSocketOpen()
{
    ClosingSignal closing;
    MultiLink link(&closing);
    Peer peer;
    peer.answers = {"012502500\rOK\r"};
    link.Winsock1().setLocal(QHostAddress::LocalHost, 0);
    link.setRemote(QStringLiteral("127.0.0.1"), peer.port());
    const QString reply = QCoro::waitFor(link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 0.5f));
    QCOMPARE(reply, QStringLiteral("012502500\rOK\r"));
    QVERIFY(link.Winsock1().isOpen());
    QVERIFY(link.Text1().text().isEmpty());

    // Closing during the wait unloads the multi console.
    int unloads = 0;
    link.unloadConsole = [&unloads] { ++unloads; };
    peer.answers.clear();
    QTimer::singleShot(50, &closing, [&closing] { closing.set(true); });
    QCOMPARE(QCoro::waitFor(link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 30.0f)), QString());
    QCOMPARE(unloads, 1);
}

void TestUdpExchange::waitSecondsLastsAndEndsOnClosing()
{
    ClosingSignal closing;
    SingleLink link(&closing);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(link.WaitSeconds(0.2f));
    QVERIFY(clock.elapsed() >= 200);

    QTimer::singleShot(50, &closing, [&closing] { closing.set(true); });
    clock.restart();
    QCoro::waitFor(link.WaitSeconds(30.0f));
    QVERIFY(clock.elapsed() < 30000);
    // Already closing: no pause at all.
    clock.restart();
    QCoro::waitFor(link.WaitSeconds(30.0f));
    QVERIFY(clock.elapsed() < 30000);
}

QTEST_GUILESS_MAIN(TestUdpExchange)
#include "test_udp_exchange.moc"
