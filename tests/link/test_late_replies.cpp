// A supply that answers after the exchange's time-out: its late reply must
// never be read as the answer to the next command of the same layout, on
// the serial port (a real pseudo-terminal) and on UDP, for both consoles'
// links and every time-out the link's exchanges use. The simulated supply
// answers from a thread of its own, as a real one answers whatever the
// link's thread is doing: sharing the link's event loop, a reply due while
// the loop was held (a loaded machine) would go out only after the link's
// next send, later than the row says. And a reply already waiting when a
// command goes out is never read as that command's reply.
#include "link/closing_signal.h"
#include "link/command_set.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"
#include "sim/supply_model.h"

#include <QCoro/QCoroTask>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

// Presets A, B and C hold values no other preset holds.
void SignPresets(SimEndpoint &supply)
{
    for (int p = 0; p < 3; ++p) {
        supply.model().setPresetVolts(p, 3.0f + float(p));
        supply.model().setPresetAmps(p, 0.5f + 0.25f * float(p));
    }
}

// One of the links on a simulated supply, exchanging as its console does.
struct LinkOnSupply {
    ClosingSignal closing;
    std::unique_ptr<SimEndpoint> supply;
    std::unique_ptr<SingleLink> single;
    std::unique_ptr<MultiLink> multi;
    quint16 supplyPort = 0;

    float timeout = 0.2f; // the preset read's own time-out

    LinkOnSupply(const QString &transport, float exchangeTimeout) : timeout(exchangeTimeout)
    {
        if (transport == QLatin1String("serial")) {
            auto serial = std::make_unique<SimSerialSupply>();
            if (!serial->open())
                return;
            single = std::make_unique<SingleLink>(&closing);
            single->setLinkMode(0);
            single->setConnected(true);
            single->serial().setDevicePath(serial->slavePath());
            supply = std::move(serial);
            return;
        }
        auto udp = std::make_unique<SimUdpSupply>();
        if (!udp->listen())
            return;
        supplyPort = udp->port();
        supply = std::move(udp);
        if (transport == QLatin1String("udp multi")) {
            multi = std::make_unique<MultiLink>(&closing);
            multi->udp().setLocal(QHostAddress::LocalHost, 0);
            return;
        }
        single = std::make_unique<SingleLink>(&closing);
        {
            // One fixed local port, so a late reply still finds the socket.
            QUdpSocket probe;
            probe.bind(QHostAddress::LocalHost, 0);
            single->setLocalPort(probe.localPort());
        }
        single->BindLocalAddress(QStringLiteral("127.0.0.1"));
        single->udp().setRemote(QStringLiteral("127.0.0.1"), supplyPort);
        single->setConnected(true);
    }
    bool ready() const { return supply && (single || multi); }

    // The supply answers from its own thread from now on.
    QThread supplyThread;
    void startSupplyThread()
    {
        supply->moveToThread(&supplyThread);
        supplyThread.start();
    }
    void setDelay(int ms)
    {
        QMetaObject::invokeMethod(
            supply.get(), [this, ms] { supply->faults().delayMs = ms; }, Qt::BlockingQueuedConnection);
    }
    ~LinkOnSupply()
    {
        if (supplyThread.isRunning()) {
            // Gone in its own thread, its socket notifiers with it.
            QMetaObject::invokeMethod(
                supply.get(), [this] { supply.reset(); }, Qt::BlockingQueuedConnection);
            supplyThread.quit();
            supplyThread.wait();
        }
    }

    QCoro::Task<QString> readPreset(int preset)
    {
        if (single)
            co_return co_await single->SendCommand(QStringLiteral("GETS"), GetsParameter(preset), GetsMinLength,
                                                  timeout);
        // As the multi console: aimed at the supply, buffer emptied, then sent.
        multi->setRemote(QStringLiteral("127.0.0.1"), supplyPort);
        multi->replies().clear();
        co_return co_await multi->MultiSendCommand(QStringLiteral("GETS"), GetsParameter(preset), GetsMinLength,
                                                   timeout);
    }
    QCoro::Task<void> pause(float seconds)
    {
        if (single)
            co_await single->WaitSeconds(seconds);
        else
            co_await multi->MultiWaitSeconds(seconds);
    }
    qint64 discarded() const
    {
        if (multi)
            return multi->udp().discardedLateReplies();
        return single->linkMode() == 0 ? single->serial().discardedLateBytes()
                                     : single->udp().discardedLateReplies();
    }
};

struct Read {
    int preset;
    QString reply;
};

// Presets read back to back and with the pauses the consoles put between
// reads, so each late reply lands in a later exchange's wait.
QCoro::Task<QList<Read>> ReadPresets(LinkOnSupply *on)
{
    const float pauses[] = {0.0f, 0.0f, 0.05f, 0.1f, 0.0f};
    QList<Read> reads;
    for (int i = 0; i < 5; ++i) {
        co_await on->pause(pauses[i]);
        const int preset = i % 3;
        const QString reply = co_await on->readPreset(preset);
        reads.append(Read{preset, reply});
    }
    co_return reads;
}

QString Expected(SimEndpoint &supply, int preset)
{
    const PresetSetting p = DecodeGets(QString::fromLatin1(supply.model().handle(("GETS" + GetsParameter(preset)).toLatin1())));
    return QStringLiteral("%1 V %2 A").arg(p.volts).arg(p.amps);
}

} // namespace

class TestLateReplies : public QObject {
    Q_OBJECT
private slots:
    void lateReplyIsNeverTakenForTheNextCommand_data();
    void lateReplyIsNeverTakenForTheNextCommand();
    void replyWaitingBeforeTheSendIsNotTaken_data();
    void replyWaitingBeforeTheSendIsNotTaken();
};

void TestLateReplies::lateReplyIsNeverTakenForTheNextCommand_data()
{
    QTest::addColumn<QString>("transport");
    QTest::addColumn<float>("timeout");
    QTest::addColumn<int>("delayMs");
    for (const char *transport : {"serial", "udp single", "udp multi"}) {
        const QString name = QString::fromLatin1(transport);
        const bool serial = name == QLatin1String("serial");
        for (int delay : {250, 290, 310})
            QTest::addRow("%s, %d ms late", transport, delay) << name << 0.2f << delay;
        // The short exchanges: a reply 0.3 s after the send comes well after
        // twice their time-out. The last comes 350 ms after the time-out:
        // the supply counts its delay from when it read the command, on a
        // loaded machine some milliseconds after the send, so a row closer
        // to the 400 ms quiet time would measure the scheduler, not the link.
        for (int delay : {150, 310, 450}) {
            if (serial && delay < 200)
                continue; // still inside the serial exchange's own wait
            QTest::addRow("%s, 0.1 s exchange, %d ms late", transport, delay) << name << 0.1f << delay;
        }
        // Every longer time-out, answered just under 0.4 s after it. A
        // serial exchange waits its fixed time whatever the time-out.
        if (serial)
            continue;
        for (float timeout : {0.3f, 0.4f, 0.5f, 0.6f}) {
            const int delay = int(timeout * 1000.0f + 0.5f) + 390;
            QTest::addRow("%s, %.1f s exchange, %d ms late", transport, double(timeout), delay)
                << name << timeout << delay;
        }
    }
}

void TestLateReplies::lateReplyIsNeverTakenForTheNextCommand()
{
    QFETCH(QString, transport);
    QFETCH(float, timeout);
    QFETCH(int, delayMs);
    LinkOnSupply on(transport, timeout);
    QVERIFY(on.ready());
    SignPresets(*on.supply);
    const QString expected[3] = {Expected(*on.supply, 0), Expected(*on.supply, 1), Expected(*on.supply, 2)};
    on.supply->faults().delayMs = delayMs;
    on.startSupplyThread();

    const QList<Read> reads = QCoro::waitFor(ReadPresets(&on));
    for (const Read &r : reads) {
        if (!IsGoodGets(r.reply))
            continue; // nothing taken: the caller asks again or gives up
        const PresetSetting got = DecodeGets(r.reply);
        QCOMPARE(QStringLiteral("%1 V %2 A").arg(got.volts).arg(got.amps), expected[r.preset]);
    }
    QVERIFY(on.discarded() > 0);

    // Answering in time again, the link reads each preset's own values.
    on.setDelay(0);
    for (int preset : {1, 2}) {
        const QString reply = QCoro::waitFor(on.readPreset(preset));
        QVERIFY2(IsGoodGets(reply), qPrintable(reply));
        const PresetSetting got = DecodeGets(reply);
        QCOMPARE(QStringLiteral("%1 V %2 A").arg(got.volts).arg(got.amps), expected[preset]);
    }
}

void TestLateReplies::replyWaitingBeforeTheSendIsNotTaken_data()
{
    QTest::addColumn<QString>("transport");
    QTest::newRow("udp single") << QStringLiteral("udp single");
    QTest::newRow("udp multi") << QStringLiteral("udp multi");
}

// A datagram from the supply that is already in the link's socket when the
// next command goes out (its notification not yet handled, as after a stall
// of the link's thread) came before that command: it is discarded, not
// taken for the reply of a supply that then stays silent.
void TestLateReplies::replyWaitingBeforeTheSendIsNotTaken()
{
    QFETCH(QString, transport);
    LinkOnSupply on(transport, 0.5f);
    QVERIFY(on.ready());
    // The supply here: a plain socket that answers each read at once.
    SupplyModel model;
    for (int p = 0; p < 3; ++p) {
        model.setPresetVolts(p, 3.0f + float(p));
        model.setPresetAmps(p, 0.5f + 0.25f * float(p));
    }
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    QHostAddress linkAddress;
    quint16 linkPort = 0;
    bool answering = true;
    connect(&peer, &QUdpSocket::readyRead, &peer, [&] {
        while (peer.hasPendingDatagrams()) {
            const QNetworkDatagram d = peer.receiveDatagram();
            linkAddress = d.senderAddress();
            linkPort = quint16(d.senderPort());
            if (answering)
                peer.writeDatagram(model.handle(d.data().trimmed()), linkAddress, linkPort);
        }
    });
    on.supplyPort = peer.localPort();
    if (on.single)
        on.single->udp().setRemote(QStringLiteral("127.0.0.1"), on.supplyPort);
    auto decoded = [](const QString &reply) {
        const PresetSetting got = DecodeGets(reply);
        return QStringLiteral("%1 V %2 A").arg(got.volts).arg(got.amps);
    };

    QCOMPARE(decoded(QCoro::waitFor(on.readPreset(0))), QStringLiteral("3 V 0.5 A"));
    QVERIFY(linkPort != 0);
    const qint64 discardedBefore = on.discarded();
    // Preset C's reply, sent before the read of preset B and not yet seen.
    const QByteArray stale = model.handle("GETS2");
    QCOMPARE(peer.writeDatagram(stale, linkAddress, linkPort), qint64(stale.size()));
    answering = false;
    const QString reply = QCoro::waitFor(on.readPreset(1));
    QVERIFY2(!IsGoodGets(reply), qPrintable(reply));
    QCOMPARE(on.discarded(), discardedBefore + 1);
    // Answering again, the read gets its own values.
    answering = true;
    QCOMPARE(decoded(QCoro::waitFor(on.readPreset(1))), QStringLiteral("4 V 0.75 A"));
}

QTEST_GUILESS_MAIN(TestLateReplies)
#include "test_late_replies.moc"
