#include "link/closing_signal.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "link/wait.h"
#include "sim/sim_udp_supply.h"
#include "tests/link/multi_link_fixture.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

namespace {

// A full "GETD" reply: 9 data characters, CR, "OK", CR.
bool IsGetdReply(const QString &reply)
{
    return reply.size() == 13 && reply.mid(10, 2) == QLatin1String("OK");
}

// A single console's link aimed at a simulated supply on loopback.
struct Fixture {
    ClosingSignal closing;
    SingleLink link{&closing};
    SimUdpSupply supply;
    int unloads = 0;

    Fixture()
    {
        supply.listen();
        link.setLocalPort(0);
        link.BindLocalAddress(QStringLiteral("127.0.0.1"));
        link.udp().setRemote(QStringLiteral("127.0.0.1"), supply.port());
        link.setConnected(true);
        link.setUnloadConsole([this] { ++unloads; });
    }

    QString send(const QString &command, int minLength, float timeout, qint64 *elapsedMs = nullptr)
    {
        QElapsedTimer clock;
        clock.start();
        const QString reply = QCoro::waitFor(link.SendCommand(command, QString(), minLength, timeout));
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return reply;
    }
};

// An identification that asks for "GALL" and keeps its reply. It runs right
// after a reply arrived: its own exchange must still see its reply, and must
// not start another identification.
QCoro::Task<void> IdentifyWithGall(SingleLink *link, int *calls, QString *gallReply)
{
    ++*calls;
    *gallReply = co_await link->SendCommand(QStringLiteral("GALL"), QString(), 54, 0.5f);
}

} // namespace

class TestUdpExchange : public QObject {
    Q_OBJECT
private slots:
    void replyAgainstMinimumLength_data();
    void replyAgainstMinimumLength();
    void replyBetweenExchangesIsDiscarded();
    void closingBeforeSendSendsNothing();
    void closingDuringWaitEndsItAndUnloads();
    void laterDatagramReplacesEarlier();
    void datagramsFromOthersAreDropped();
    void onlyFullAddressesAreSentTo_data();
    void onlyFullAddressesAreSentTo();
    void replyWhileNotConnectedIdentifiesOnce();
    void noIdentificationWhileLoading();
    void multiExchangeKeepsSocketOpen();
    void waitSecondsLastsAndEndsOnClosing();
};

void TestUdpExchange::replyAgainstMinimumLength_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("minLength");
    QTest::addColumn<bool>("truncate");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<bool>("waitsFullTimeout");
    QTest::newRow("full GETD reply") << "GETD" << 13 << false << false << 13 << false;
    QTest::newRow("reply shorter than minimum") << "GETD" << 13 << true << false << 6 << true;
    QTest::newRow("no reply") << "GETD" << 13 << false << true << 0 << true;
    QTest::newRow("reply without data") << "SOUT1" << 3 << false << false << 3 << false;
}

void TestUdpExchange::replyAgainstMinimumLength()
{
    QFETCH(QString, command);
    QFETCH(int, minLength);
    QFETCH(bool, truncate);
    QFETCH(bool, silent);
    QFETCH(int, replyLength);
    QFETCH(bool, waitsFullTimeout);
    Fixture f;
    f.supply.faults().truncate = truncate;
    f.supply.faults().silent = silent;
    qint64 elapsed = 0;
    const QString reply = f.send(command, minLength, 0.3f, &elapsed);
    QCOMPARE(reply.size(), replyLength);
    if (replyLength == minLength)
        QVERIFY2(reply.endsWith(QLatin1String("OK\r")), qPrintable(reply));
    QCOMPARE(f.supply.received(), QStringList{command});
    if (waitsFullTimeout)
        QVERIFY2(elapsed >= 300, qPrintable(QString::number(elapsed)));
    // Between exchanges the buffer is empty and the socket stays bound.
    QVERIFY(f.link.replies().text().isEmpty());
    QVERIFY(f.link.udp().isOpen());
}

void TestUdpExchange::replyBetweenExchangesIsDiscarded()
{
    Fixture f;
    const quint16 port = [&f] {
        f.send(QStringLiteral("GETD"), 13, 0.3f);
        return f.link.udp().boundPort();
    }();
    QVERIFY(port != 0);
    // Far later than any settle: it arrives while no exchange waits.
    f.supply.faults().delayMs = 1500;
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.1f), QString());
    QTRY_VERIFY_WITH_TIMEOUT(f.link.udp().discardedLateReplies() > 0, 5000);
    QVERIFY(f.link.replies().text().isEmpty());
    // The next command gets its own reply, from the same bound socket.
    f.supply.faults().delayMs = 0;
    QCOMPARE(f.send(QStringLiteral("SOUT1"), 3, 0.3f), QStringLiteral("OK\r"));
    QCOMPARE(f.link.udp().boundPort(), port);
}

void TestUdpExchange::closingBeforeSendSendsNothing()
{
    Fixture f;
    f.closing.set(true);
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.2f), QString());
    QTest::qWait(50);
    QVERIFY(f.supply.received().isEmpty());
    QCOMPARE(f.unloads, 0);
}

void TestUdpExchange::closingDuringWaitEndsItAndUnloads()
{
    Fixture f;
    f.supply.faults().silent = true;
    QTimer::singleShot(50, &f.closing, [&f] { f.closing.set(true); });
    qint64 elapsed = 0;
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 30.0f, &elapsed), QString());
    QVERIFY(elapsed < 30000);
    QCOMPARE(f.unloads, 1);
    QCOMPARE(f.supply.received(), QStringList{QStringLiteral("GETD")});
}

void TestUdpExchange::laterDatagramReplacesEarlier()
{
    Fixture f;
    // While the "GETD" exchange waits, a "GALL" goes out on the same socket:
    // the supply answers both, and only the later reply is left.
    QObject::connect(&f.supply, &SimEndpoint::lineReceived, &f.supply, [&f](const QString &line) {
        if (line == QLatin1String("GETD"))
            f.link.udp().sendLine(QStringLiteral("GALL"));
    });
    const QString reply = f.send(QStringLiteral("GETD"), 100, 0.4f);
    QCOMPARE(reply.size(), 60);
    QCOMPARE(reply.mid(57, 2), QStringLiteral("OK"));
}

void TestUdpExchange::datagramsFromOthersAreDropped()
{
    Fixture f;
    f.supply.faults().otherPort = true;
    QCOMPARE(f.send(QStringLiteral("GETD"), 13, 0.3f), QString());
    QCOMPARE(f.link.udp().droppedDatagrams(), 1);

    f.supply.faults().otherPort = false;
    QVERIFY(IsGetdReply(f.send(QStringLiteral("GETD"), 13, 2.0f)));
    QCOMPARE(f.link.udp().droppedDatagrams(), 1);
}

// Shortened forms such as "127.1" would reach 127.0.0.1, where the supply
// listens: a socket aimed at one of them sends nothing.
void TestUdpExchange::onlyFullAddressesAreSentTo_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("sent");
    QTest::newRow("full address") << "127.0.0.1" << true;
    QTest::newRow("full address with blanks") << " 127.0.0.1 " << true;
    QTest::newRow("three parts") << "127.0.1" << false;
    QTest::newRow("two parts") << "127.1" << false;
    QTest::newRow("one number") << "2130706433" << false;
    QTest::newRow("leading zeros") << "127.000.000.001" << false;
}

void TestUdpExchange::onlyFullAddressesAreSentTo()
{
    QFETCH(QString, host);
    QFETCH(bool, sent);
    Fixture f;
    f.link.udp().setRemote(host, f.supply.port());
    const QString reply = f.send(QStringLiteral("GETD"), 13, sent ? 2.0f : 0.2f);
    QCOMPARE(IsGetdReply(reply), sent);
    QTest::qWait(sent ? 0 : 100);
    QCOMPARE(f.supply.received(), sent ? QStringList{QStringLiteral("GETD")} : QStringList());
    QCOMPARE(f.link.udp().remoteHost(), host);
}

void TestUdpExchange::replyWhileNotConnectedIdentifiesOnce()
{
    Fixture f;
    f.link.setConnected(false);
    int calls = 0;
    QString gall;
    f.link.setIdentifySupply([&f, &calls, &gall] { return IdentifyWithGall(&f.link, &calls, &gall); });
    // Over Ethernet the reply that started the identification is handed on.
    QVERIFY(IsGetdReply(f.send(QStringLiteral("GETD"), 13, 0.3f)));
    QCOMPARE(calls, 1);
    QCOMPARE(gall.size(), 60);
    QVERIFY(!f.link.Identifying());
    QCOMPARE(f.supply.received(), (QStringList{QStringLiteral("GETD"), QStringLiteral("GALL")}));
    // Still not connected: the next answer starts the next identification.
    f.send(QStringLiteral("GETD"), 13, 0.3f);
    QCOMPARE(calls, 2);
}

void TestUdpExchange::noIdentificationWhileLoading()
{
    Fixture f;
    f.link.setConnected(false);
    f.link.setLoading(true);
    int calls = 0;
    QString gall;
    f.link.setIdentifySupply([&f, &calls, &gall] { return IdentifyWithGall(&f.link, &calls, &gall); });
    QVERIFY(IsGetdReply(f.send(QStringLiteral("GETD"), 13, 0.3f)));
    QCOMPARE(calls, 0);
}

void TestUdpExchange::multiExchangeKeepsSocketOpen()
{
    MultiLinkFixture f;
    QVERIFY(f.listening);
    MultiLink &link = f.link;
    SimUdpSupply &supply = f.supply;
    ClosingSignal &closing = f.closing;
    QVERIFY(IsGetdReply(QCoro::waitFor(link.MultiSendCommand(QStringLiteral("GETD"), QString(), 13, 0.5f))));
    QVERIFY(link.udp().isOpen());
    QVERIFY(link.replies().text().isEmpty());

    // Closing during the wait unloads the multi console.
    int unloads = 0;
    link.setUnloadConsole([&unloads] { ++unloads; });
    supply.faults().silent = true;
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

    // An hour's pause that closing cuts short: had it not, the test would
    // end on its time-out long before this check.
    QTimer::singleShot(50, &closing, [&closing] { closing.set(true); });
    clock.restart();
    QCoro::waitFor(link.WaitSeconds(3600.0f));
    QVERIFY(clock.elapsed() < 30000);
    // Already closing: no pause at all, and what ends the wait is the closing.
    clock.restart();
    QCoro::waitFor(link.WaitSeconds(3600.0f));
    QVERIFY(clock.elapsed() < 30000);
    QVERIFY(QCoro::waitFor(TimedWait(&closing, 3600.0f)) == WaitEnd::Closing);
    // Without closing the same wait times out.
    ClosingSignal open;
    QVERIFY(QCoro::waitFor(TimedWait(&open, 0.05f)) == WaitEnd::TimedOut);
}

QTEST_GUILESS_MAIN(TestUdpExchange)
#include "test_udp_exchange.moc"
