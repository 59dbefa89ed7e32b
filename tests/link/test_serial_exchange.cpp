#include "link/closing_signal.h"
#include "link/serial_ports.h"
#include "link/single_link.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QtTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// A supply behind a pseudo-terminal: answers "GETD" lines (or stays silent).
class PtyPeer : public QObject {
public:
    explicit PtyPeer(QByteArray answer) : answer(std::move(answer))
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return;
        path = QString::fromLocal8Bit(ptsname(master));
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] {
            char chunk[256];
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0)
                return;
            pending.append(chunk, n);
            int end;
            while ((end = pending.indexOf('\r')) >= 0) {
                received.append(QString::fromLatin1(pending.left(end + 1)));
                pending.remove(0, end + 1);
                if (!this->answer.isEmpty() && ::write(master, this->answer.constData(), this->answer.size()) < 0)
                    qWarning("pty write failed");
            }
        });
    }
    ~PtyPeer() override
    {
        if (master >= 0)
            ::close(master);
    }

    int master = -1;
    QString path;
    QByteArray answer;
    QByteArray pending;
    QStringList received;
    QSocketNotifier *notifier = nullptr;
};

} // namespace

class TestSerialExchange : public QObject {
    Q_OBJECT
private slots:
    void exchangeTakesFixedWait_data();
    void exchangeTakesFixedWait();
    void closingDuringWaitLeavesPortOpen();
    void replyWhileNotConnectedIdentifiesAndIsNotHandedOn();
    void probeFindsTheAnsweringPort();
};

void TestSerialExchange::exchangeTakesFixedWait_data()
{
    QTest::addColumn<int>("minLength");
    QTest::addColumn<float>("timeout");
    QTest::newRow("long time-out") << 13 << 2.0f;
    QTest::newRow("no time-out") << 0 << 0.0f;
    QTest::newRow("reply longer than asked") << 3 << 0.01f;
}

void TestSerialExchange::exchangeTakesFixedWait()
{
    QFETCH(int, minLength);
    QFETCH(float, timeout);
    PtyPeer peer("012502500\rOK\r");
    QVERIFY(!peer.path.isEmpty());
    ClosingSignal closing;
    SingleLink link(&closing);
    link.LinkMode = 0;
    link.Connected = true;
    link.Comm1().setDevicePath(peer.path);

    QElapsedTimer clock;
    clock.start();
    const QString reply = QCoro::waitFor(link.SendCommand(QStringLiteral("GETD"), QString(), minLength, timeout));
    QVERIFY2(clock.elapsed() >= 150, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reply, QStringLiteral("012502500\rOK\r"));
    QCOMPARE(peer.received, QStringList{QStringLiteral("GETD\r")});
    QVERIFY(!link.Comm1().isOpen());
}

void TestSerialExchange::closingDuringWaitLeavesPortOpen()
{
    PtyPeer peer("012502500\rOK\r");
    ClosingSignal closing;
    SingleLink link(&closing);
    link.LinkMode = 0;
    link.Comm1().setDevicePath(peer.path);
    int unloads = 0;
    link.unloadConsole = [&unloads] { ++unloads; };
    QTimer::singleShot(20, &closing, [&closing] { closing.set(true); });
    QCOMPARE(QCoro::waitFor(link.SerialExchange(QStringLiteral("GETD"), 0.2f)), QString());
    QVERIFY(link.Comm1().isOpen());
    QCOMPARE(unloads, 0);
}

namespace {

QCoro::Task<void> CountIdentification(int *calls)
{
    ++*calls;
    co_return;
}

} // namespace

void TestSerialExchange::replyWhileNotConnectedIdentifiesAndIsNotHandedOn()
{
    PtyPeer peer("012502500\rOK\r");
    ClosingSignal closing;
    SingleLink link(&closing);
    link.LinkMode = 0;
    link.Comm1().setDevicePath(peer.path);
    int calls = 0;
    link.identifySupply = [&calls] { return CountIdentification(&calls); };
    QCOMPARE(QCoro::waitFor(link.SendCommand(QStringLiteral("GETD"), QString(), 13, 0.2f)), QString());
    QCOMPARE(calls, 1);
}

void TestSerialExchange::probeFindsTheAnsweringPort()
{
    PtyPeer silentBefore("");
    PtyPeer answering("012502500\rOK\r");
    PtyPeer silentAfter("");
    const QStringList extra{silentBefore.path, answering.path, silentAfter.path};
    const QList<SerialPortEntry> entries = ListSerialPorts(extra);
    int answeringIndex = -1;
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(entries[i].name, QStringLiteral("Com%1").arg(entries[i].number));
        if (entries[i].devicePath == answering.path)
            answeringIndex = i;
    }
    QVERIFY(answeringIndex >= 0);
    QCOMPARE(entries.last().devicePath, silentAfter.path);

    ClosingSignal closing;
    SingleLink link(&closing);
    link.LinkMode = 0;
    link.Loading = true; // as while the console loads: no identification
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, entries)), answeringIndex);
    QCOMPARE(silentAfter.received, QStringList{QStringLiteral("GETD\r")});
    QVERIFY(silentBefore.received.isEmpty()); // probing stopped at the answer

    // Nobody answers: the last entry is chosen.
    answering.answer.clear();
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, entries)), int(entries.size()) - 1);
    QCOMPARE(QCoro::waitFor(ProbeSerialPorts(&link, {})), -1);
}

QTEST_GUILESS_MAIN(TestSerialExchange)
#include "test_serial_exchange.moc"
