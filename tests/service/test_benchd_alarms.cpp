// krn-benchd's alarms, as a child process against simulated supplies: the
// rules kept in the store are evaluated on every pass. A supply above its
// limit is switched off by its rule's action and its latched alarm is read
// and acknowledged over the command server; a supply that stops answering
// loses its link and raises its alarm, cleared when it answers again. Every
// transition is logged, recorded and published over MQTT; SIGHUP takes
// changed rules over.
#include <QTcpSocket>

#include "alarms/alarm_rules_store.h"
#include "record/record_reader.h"
#include "tests/alarms/alarm_fixture.h"
#include "tests/remote/mosquitto_broker.h"
#include "tests/service/benchd_fixture.h"

namespace {

// Critical rules: their raise is logged as an error.
AlarmRule Rule(const QString& name, AlarmKind kind, double limit, AlarmAction action = AlarmAction::Notify,
               bool latching = false)
{
    AlarmRule r = MakeRule(name, kind, limit, 1, action, latching);
    r.severity = AlarmSeverity::Critical;
    return r;
}

bool StoreRules(const QString& folder, const QList<AlarmRule>& rules)
{
    OpenStoreResult opened = OpenStore(folder, QLatin1String(DefaultStorePassword));
    return opened.store && ReplaceStoredRules(opened.store->db(), rules);
}

// "supply name" of the recorded events among `names`, in order.
QStringList RecordedEvents(const QString& folder, const QStringList& names, QStringList* details = nullptr)
{
    QStringList out;
    RecordReader(folder).events({}, 0, std::numeric_limits<qint64>::max(), [&](const RecordedEvent& e) {
        if (names.contains(e.name)) {
            out << e.supply + QLatin1Char(' ') + e.name;
            if (details)
                *details << e.detail;
        }
        return true;
    });
    return out;
}

quint16 FreeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// One command server client: a line out, its answer back.
class ScpiClient {
public:
    bool connect(quint16 port)
    {
        socket_.connectToHost(QHostAddress::LocalHost, port);
        return socket_.waitForConnected(5000);
    }
    QByteArray ask(const QByteArray& query)
    {
        socket_.write(query + "\n");
        if (!QTest::qWaitFor([&] { return socket_.canReadLine(); }, 5000))
            return QByteArray("(no answer)");
        return socket_.readLine().trimmed();
    }
    void send(const QByteArray& command) { socket_.write(command + "\n"); }

private:
    QTcpSocket socket_;
};

} // namespace

class TestBenchdAlarms : public QObject {
    Q_OBJECT
private slots:
    // slot-01 reads 2 V over a latching 1.5 V limit that switches it off:
    // "SOUT0" goes to it alone, the alarm stays open until ALAR:ACK says
    // so over the command server, then ends; slot-00 stays on.
    void limitAlarmSwitchesOffAndIsAcknowledgedRemotely()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        QVERIFY(StoreRules(f.dir.path(), {Rule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 1.5,
                                                   AlarmAction::OutputOff, true)}));
        MosquittoBroker broker;
        QVERIFY(broker.start());
        TopicReader mqtt;
        mqtt.start(broker.port(), QStringLiteral("bench/+/event"));
        // Subscribed once it hears its own probe: nothing the service says is missed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                PublishTo(broker.port(), QStringLiteral("bench/probe/event"), "probe");
                return mqtt.waitFor(QStringLiteral("bench/probe/event"), QStringLiteral("probe"), 500);
            },
            10000));
        const quint16 scpiPort = FreeTcpPort();
        QVERIFY2(f.start(f.arguments({QStringLiteral("--scpi"), QStringLiteral("127.0.0.1:%1").arg(scpiPort),
                                      QStringLiteral("--mqtt"), broker.url(QStringLiteral("bench"))})),
                 f.log.constData());
        QVERIFY(f.log.contains("alarms: 1 rules (1 enabled)"));
        QVERIFY2(f.waitForLog("slot-01: alarm over-v (voltage_high) raised: value 2", 10000), f.log.constData());
        QVERIFY(QTest::qWaitFor([&] { return !f.supplies[1]->model().outputOn(); }, 5000));
        QVERIFY(f.supplies[0]->model().outputOn());
        bool offToOther = false;
        for (const BenchLine& w : f.wire)
            offToOther = offToOther || (w.supply == 0 && w.line == QLatin1String("SOUT0"));
        QVERIFY(!offToOther);

        ScpiClient client;
        QVERIFY(client.connect(scpiPort));
        // Latched: still open with the output off and 0 V read.
        QVERIFY(f.waitForPolls({1}, 2, f.clock.elapsed()));
        QCOMPARE(client.ask("ALAR?"), QByteArray("1,\"slot-01 over-v\""));
        client.send("ALAR:ACK \"slot-01 nothing\"");
        QCOMPARE(client.ask("ALAR?"), QByteArray("1,\"slot-01 over-v\""));
        client.send("ALAR:ACK \"slot-01 over-v\"");
        QCOMPARE(client.ask("ALAR?"), QByteArray("0"));
        QCOMPARE(client.ask("SYST:ERR?"), QByteArray("0,\"No error\""));
        QVERIFY2(f.waitForLog("slot-01: alarm over-v (voltage_high) cleared", 5000), f.log.constData());
        QVERIFY(f.log.contains("slot-01: alarm over-v (voltage_high) acknowledged by remote"));
        QVERIFY(mqtt.waitFor(QStringLiteral("bench/slot-01/event"), QStringLiteral("alarm_cleared")));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        const QStringList names{QStringLiteral("alarm_active"), QStringLiteral("alarm_acknowledged"),
                                QStringLiteral("alarm_cleared")};
        QStringList details;
        QCOMPARE(RecordedEvents(f.recordings(), names, &details),
                 (QStringList{"slot-01 alarm_active", "slot-01 alarm_acknowledged", "slot-01 alarm_cleared"}));
        QVERIFY2(details[0].contains("rule=over-v") && details[0].contains("action=output_off"), qPrintable(details[0]));
        QVERIFY2(details[1].contains("by=remote"), qPrintable(details[1]));
        const QStringList published = mqtt.payloads(QStringLiteral("bench/slot-01/event"));
        QVERIFY2(published.filter(QStringLiteral("alarm_active")).size() == 1, qPrintable(published.join(u'\n')));
    }

    // A supply that stops answering: one "no reply" line, link_lost and the
    // link alarm, listed by ALAR?; answering again: one "replies again"
    // line, link_found, the alarm cleared. Then SIGHUP with the rule gone
    // from the store: the next outage raises nothing.
    void linkLossRaisesAndClearsAndReloadTakesTheRules()
    {
        BenchdFixture f;
        QVERIFY(f.prepare(2));
        QVERIFY(StoreRules(f.dir.path(), {Rule(QStringLiteral("link"), AlarmKind::LinkLost, 0)}));
        const quint16 scpiPort = FreeTcpPort();
        QVERIFY2(f.start(f.arguments({QStringLiteral("--scpi"), QStringLiteral("127.0.0.1:%1").arg(scpiPort)})),
                 f.log.constData());
        QVERIFY(f.waitForPolls({0, 1}, 2));
        ScpiClient client;
        QVERIFY(client.connect(scpiPort));
        QCOMPARE(client.ask("ALAR?"), QByteArray("0"));

        f.supplies[0]->faults().silent = true;
        QVERIFY2(f.waitForLog("slot-00: alarm link (link_lost) raised", 15000), f.log.constData());
        QVERIFY(f.log.contains("slot-00 (127.0.0.1:"));
        QCOMPARE(f.log.count("no reply since"), 1);
        QCOMPARE(client.ask("ALAR?"), QByteArray("1,\"slot-00 link\""));
        // More silent passes change nothing.
        QVERIFY(f.waitForPolls({1}, 2, f.clock.elapsed()));
        QCOMPARE(f.log.count("no reply since"), 1);
        QCOMPARE(f.log.count("raised"), 1);

        f.supplies[0]->faults().silent = false;
        QVERIFY2(f.waitForLog("slot-00: alarm link (link_lost) cleared", 15000), f.log.constData());
        QCOMPARE(f.log.count("replies again"), 1);
        QCOMPARE(client.ask("ALAR?"), QByteArray("0"));

        QVERIFY(StoreRules(f.dir.path(), {}));
        f.signal(SIGHUP);
        QVERIFY2(f.waitForLog("alarms: 0 rules", 10000), f.log.constData());
        QVERIFY(f.waitForLog("supplies connected", 10000));
        f.supplies[0]->faults().silent = true;
        QVERIFY2(QTest::qWaitFor([&] { return f.log.count("no reply since") == 2; }, 15000), f.log.constData());
        QVERIFY(f.waitForPolls({1}, 2, f.clock.elapsed()));
        QCOMPARE(client.ask("ALAR?"), QByteArray("0"));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(RecordedEvents(f.recordings(), {QStringLiteral("link_lost"), QStringLiteral("link_found"),
                                                 QStringLiteral("alarm_active"), QStringLiteral("alarm_cleared")}),
                 (QStringList{"slot-00 link_lost", "slot-00 alarm_active", "slot-00 link_found",
                              "slot-00 alarm_cleared", "slot-00 link_lost"}));
    }
};

QTEST_GUILESS_MAIN(TestBenchdAlarms)
#include "test_benchd_alarms.moc"
