// A supply that answers after the exchange's time-out: its late reply must
// never be read as the answer to the next command of the same layout, on
// the serial port (a real pseudo-terminal) and on UDP, for both consoles'
// links and every time-out the link's exchanges use.
#include "link/closing_signal.h"
#include "link/command_set.h"
#include "link/multi_link.h"
#include "link/single_link.h"
#include "sim/sim_serial_supply.h"
#include "sim/sim_udp_supply.h"

#include <QCoro/QCoroTask>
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
        // twice their time-out.
        for (int delay : {150, 310, 490}) {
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
    on.supply->faults().delayMs = delayMs;

    const QList<Read> reads = QCoro::waitFor(ReadPresets(&on));
    for (const Read &r : reads) {
        if (!IsGoodGets(r.reply))
            continue; // nothing taken: the caller asks again or gives up
        const PresetSetting got = DecodeGets(r.reply);
        QCOMPARE(QStringLiteral("%1 V %2 A").arg(got.volts).arg(got.amps), Expected(*on.supply, r.preset));
    }
    QVERIFY(on.discarded() > 0);

    // Answering in time again, the link reads each preset's own values.
    on.supply->faults().delayMs = 0;
    for (int preset : {1, 2}) {
        const QString reply = QCoro::waitFor(on.readPreset(preset));
        QVERIFY2(IsGoodGets(reply), qPrintable(reply));
        const PresetSetting got = DecodeGets(reply);
        QCOMPARE(QStringLiteral("%1 V %2 A").arg(got.volts).arg(got.amps), Expected(*on.supply, preset));
    }
}

QTEST_GUILESS_MAIN(TestLateReplies)
#include "test_late_replies.moc"
