// MQTT telemetry of both consoles through a real Mosquitto broker, read with
// mosquitto_sub: readings of every supply, retained states, commands only
// when switched on (answered with the command server's rules, on the
// operator's wire), and a broker that goes away and comes back.
#include <QJsonDocument>
#include <algorithm>
#include <QJsonObject>
#include <QtTest>

#include "../multi/multi_fixture.h"
#include "../single/console_fixture.h"
#include "mosquitto_broker.h"
#include "mqtt_scripts.h"
#include "multi/session/slot_supply.h"
#include "python_client.h"
#include "remote/supply_control.h"
#include "single/session/single_supply.h"
#include "remote/mqtt_telemetry.h"
#include "remote_fixture.h"

namespace {

QJsonObject Json(const QString& payload)
{
    return QJsonDocument::fromJson(payload.toUtf8()).object();
}

// Both consoles on simulated supplies (the single one and two slots), their
// telemetry to a broker under the prefix "lab/b1".
class Bench {
public:
    MosquittoBroker broker;
    RemoteFixture remote;
    SupplyConsoleFixture single;
    MultiFixture multi;
    std::unique_ptr<MqttTelemetry> telemetry;
    std::shared_ptr<SupplyControl> singleControl;

    // Set before start(): what the telemetry is started with besides the
    // target and commands, and what the broker holds before it connects.
    MqttTelemetry::Options options;
    std::function<bool()> beforeTelemetry;

    bool start(bool commands)
    {
        if (!broker.start())
            return false;
        if (beforeTelemetry && !beforeTelemetry())
            return false;
        single.shared.events = &remote.events;
        multi.shared.events = &remote.events;
        if (!single.start() || !multi.open(2) || !multi.start(0))
            return false;
        singleControl = std::make_shared<SupplyControl>(QList<Supply*>{&single.console->sessionPtr()->supply()});
        remote.bench.attach(singleControl);
        remote.bench.attach(std::make_shared<SupplyControl>(multi.console->sessionPtr()->supplies()));
        MqttTelemetry::Options o = options;
        QString error;
        o.target = *ParseMqttUrl(broker.url(QStringLiteral("lab/b1")), QString(), &error);
        o.commands = commands;
        telemetry = std::make_unique<MqttTelemetry>(remote.bench, &remote.events, o);
        if (!telemetry->start(&error))
            return false;
        return QTest::qWaitFor([this] { return telemetry->connected(); }, 5000);
    }
    // Waits until the telemetry has answered `count` commands in all.
    bool answered(int count)
    {
        return QTest::qWaitFor([&] { return answers_ >= count; }, 8000);
    }
    void countAnswers()
    {
        QObject::connect(telemetry.get(), &MqttTelemetry::commandAnswered, telemetry.get(), [this] { ++answers_; });
    }
    ~Bench()
    {
        // No command may still wait when the telemetry goes.
        if (telemetry)
            (void)QTest::qWaitFor([this] { return telemetry->runningCommands() == 0; }, 8000);
        telemetry.reset();
    }

private:
    int answers_ = 0;
};

} // namespace

class TestMqttConsoles : public QObject {
    Q_OBJECT
private slots:
    void readingsAndRetainedStates();
    void commandsOnlyWhenSwitchedOn();
    void commandsFollowTheServerRules();
    void brokerAwayAndBack();
    void eventQueueKeepsTheNewestThousand();
    void retainedCommandsNeverActedOn();
    void plainValueTopics();
    void onlyBenchSuppliesGetState();
    void homeAssistantDiscovery();
};

void TestMqttConsoles::readingsAndRetainedStates()
{
    Bench b;
    QVERIFY(b.start(false));
    TopicReader all;
    all.start(b.broker.port(), QStringLiteral("lab/b1/#"));
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/status"), QStringLiteral("online")));
    QVERIFY(b.multi.pass()); // rather than wait for the next period
    for (const QString& supply : {SingleSupplyName(), SlotSupplyName(0), SlotSupplyName(1)})
        QVERIFY2(all.waitFor(QStringLiteral("lab/b1/%1/reading").arg(supply), QStringLiteral("\"status\":\"ok\"")),
                 qPrintable(supply));

    const QJsonObject reading = Json(all.payloads(QStringLiteral("lab/b1/slot-01/reading")).last());
    QCOMPARE(QStringList(reading.keys()), (QStringList{"i", "p", "status", "t", "v"}));
    SimUdpSupply& slot1 = *b.multi.supplies[1];
    QCOMPARE(reading.value("v").toDouble(), std::round(double(slot1.model().reading().volts) * 100) / 100);
    QCOMPARE(reading.value("i").toDouble(), std::round(double(slot1.model().reading().amps) * 1000) / 1000);
    QVERIFY(qAbs(reading.value("t").toDouble() - double(BenchNowMs())) < 60000);

    // A newcomer gets every supply's state at once: retained.
    TopicReader late;
    late.start(b.broker.port(), QStringLiteral("lab/b1/+/state"), {"--retained-only", "-C", "3", "-W", "5"});
    QVERIFY(late.finished());
    const QJsonObject single = Json(late.payloads(QStringLiteral("lab/b1/single/state")).value(0));
    QCOMPARE(single.value("link").toString(), QStringLiteral("up"));
    QCOMPARE(single.value("output").toBool(), b.single.supply.model().outputOn());
    QCOMPARE(single.value("voltage").toDouble(), double(b.single.supply.model().voltageSetpoint()));
    QCOMPARE(single.value("uvl").toDouble(), 16.0);
    QCOMPARE(single.value("rated_c").toDouble(), 5.0);
    const QJsonObject s0 = Json(late.payloads(QStringLiteral("lab/b1/slot-00/state")).value(0));
    QCOMPARE(s0.value("link").toString(), QStringLiteral("up"));
    QCOMPARE(s0.value("voltage").toDouble(), 1.0); // supply 0's preset A
    QCOMPARE(s0.value("address").toString(),
             QStringLiteral("127.0.0.1:%1").arg(b.multi.supplies[0]->port()));
    QCOMPARE(late.payloads(QStringLiteral("lab/b1/slot-01/state")).size(), 1);
}

void TestMqttConsoles::commandsOnlyWhenSwitchedOn()
{
    Bench b;
    QVERIFY(b.start(false));
    TopicReader results;
    results.start(b.broker.port(), QStringLiteral("lab/b1/+/set/result"));
    TopicReader readings;
    readings.start(b.broker.port(), QStringLiteral("lab/b1/+/reading"));
    const QString singleReading = QStringLiteral("lab/b1/%1/reading").arg(SingleSupplyName());
    const QString slotReading = QStringLiteral("lab/b1/%1/reading").arg(SlotSupplyName(0));
    // Both readers are in once a reading of each console has come through.
    QVERIFY(b.multi.pass());
    QVERIFY(readings.waitFor(singleReading, QStringLiteral("\"status\"")));
    QVERIFY(readings.waitFor(slotReading, QStringLiteral("\"status\"")));
    QVERIFY(PublishTo(b.broker.port(), QStringLiteral("lab/b1/single/set"), R"({"voltage": 3})"));
    QVERIFY(PublishTo(b.broker.port(), QStringLiteral("lab/b1/slot-00/set"), R"({"output": false})"));
    // Ticks and a pass after the commands went out would have served them,
    // had they been taken; a moment more for an answer to reach the reader.
    const qsizetype singleBefore = readings.payloads(singleReading).size();
    const qsizetype slotBefore = readings.payloads(slotReading).size();
    QVERIFY(b.multi.pass());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return readings.payloads(singleReading).size() >= singleBefore + 2 &&
                   readings.payloads(slotReading).size() > slotBefore;
        },
        15000));
    QTest::qWait(300);
    QVERIFY(LinesOf(b.single.supply, QStringLiteral("VOLT")).isEmpty());
    QVERIFY(LinesOf(*b.multi.supplies[0], QStringLiteral("SOUT")).isEmpty());
    QVERIFY(results.lines().isEmpty());
    QCOMPARE(b.telemetry->runningCommands(), 0);
}

void TestMqttConsoles::commandsFollowTheServerRules()
{
    Bench b;
    QVERIFY(b.start(true));
    b.countAnswers();
    TopicReader all;
    all.start(b.broker.port(), QStringLiteral("lab/b1/#"));
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/status"), QStringLiteral("online")));
    const quint16 port = b.broker.port();
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/single/set"), R"({"voltage": 7.5})"));
    QVERIFY(b.answered(1));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/single/set"), R"({"voltage": 99})"));
    QVERIFY(b.answered(2));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-01/set"), R"({"output": false})"));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-00/set"), R"({"current": "1"})"));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-09/set"), R"({"voltage": 1})"));
    QVERIFY(b.answered(5));
    // Each result is read once it has come through, whichever pass answered it.
    QVERIFY(QTest::qWaitFor([&] { return all.payloads(QStringLiteral("lab/b1/single/set/result")).size() >= 2; },
                            10000));
    for (const char* slot : {"slot-01", "slot-00", "slot-09"})
        QVERIFY2(all.waitFor(QStringLiteral("lab/b1/%1/set/result").arg(QLatin1String(slot)), QStringLiteral("\"error\"")),
                 slot);

    const QStringList single = all.payloads(QStringLiteral("lab/b1/single/set/result"));
    QCOMPARE(single.size(), 2);
    QCOMPARE(Json(single[0]), Json(R"({"ok":true,"applied":true,"error":0,"message":"No error","voltage":7.5})"));
    QCOMPARE(Json(single[1]), Json(R"({"ok":false,"applied":true,"error":-222,
                                       "message":"Data out of range;clamped to 16","voltage":16})"));
    QCOMPARE(Json(all.payloads(QStringLiteral("lab/b1/slot-01/set/result")).value(0)).value("ok").toBool(), true);
    QCOMPARE(Json(all.payloads(QStringLiteral("lab/b1/slot-00/set/result")).value(0)).value("error").toInt(), -104);
    QCOMPARE(Json(all.payloads(QStringLiteral("lab/b1/slot-09/set/result")).value(0)).value("error").toInt(), -241);

    // The operator's wire, and what the window shows.
    QStringList presetA = LinesOf(b.single.supply, QStringLiteral("VOLT0"));
    presetA.removeDuplicates();
    QCOMPARE(presetA, (QStringList{"VOLT00750", "VOLT01600"}));
    QCOMPARE(b.single.box(QStringLiteral("TextSetVC(0)"))->text(), QStringLiteral("16.0V"));
    QCOMPARE(LinesOf(*b.multi.supplies[1], QStringLiteral("SOUT")), QStringList{"SOUT0"});
    QVERIFY(LinesOf(*b.multi.supplies[0], QStringLiteral("CURR")).isEmpty());
    // Each change is a bench event (QoS 1) and shows in the retained state.
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/single/event"), QStringLiteral("via=mqtt voltage=16")));
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/slot-01/state"), QStringLiteral("\"output\":false")));
}

void TestMqttConsoles::brokerAwayAndBack()
{
    Bench b;
    b.options.eventQueueLimit = 2;
    QVERIFY(b.start(false));
    b.broker.stop();
    QVERIFY(QTest::qWaitFor([&] { return !b.telemetry->connected(); }, 5000));
    const qint64 dropped = b.telemetry->droppedReadings();
    QVERIFY(QTest::qWaitFor([&] { return b.telemetry->droppedReadings() > dropped; }, 5000));
    b.remote.events.reportEvent(SingleSupplyName(), QStringLiteral("note"), QStringLiteral("while away"));
    QCOMPARE(b.telemetry->queuedEvents(), 1);
    // What did not fit the queue is counted and said once the broker is back.
    for (int k = 0; k < 3; ++k)
        b.remote.events.reportEvent(SingleSupplyName(), QStringLiteral("note"), QStringLiteral("lost %1").arg(k));
    QCOMPARE(b.telemetry->droppedEvents(), 2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("MQTT: 2 events lost while the broker was away"));

    QVERIFY(b.broker.start());
    TopicReader all;
    all.start(b.broker.port(), QStringLiteral("lab/b1/#"));
    QVERIFY(QTest::qWaitFor([&] { return b.telemetry->connected(); }, 20000));
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/single/event"), QStringLiteral("lost 2")));
    QVERIFY(!all.payloads(QStringLiteral("lab/b1/single/event")).join(' ').contains(QStringLiteral("while away")));
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/status"), QStringLiteral("online")));
    QVERIFY(all.waitFor(QStringLiteral("lab/b1/single/reading"), QStringLiteral("ok")));
    QCOMPARE(b.telemetry->queuedEvents(), 0);
}

// While the broker is away the events wait, at most 1000 of them: the
// oldest go first and are counted; once it is back the kept ones go out in
// their order.
void TestMqttConsoles::eventQueueKeepsTheNewestThousand()
{
    Bench b;
    b.broker.keepSessions = true;
    QVERIFY(b.start(false));
    const QString topic = QStringLiteral("lab/b1/single/event");
    // A reader whose session the broker keeps while it is away: whatever the
    // telemetry sends once it is back waits for the reader.
    const QStringList session{"-c", "-i", "krn-queue-reader", "-q", "1"};
    {
        TopicReader first;
        first.start(b.broker.port(), topic, session);
        QVERIFY(QTest::qWaitFor(
            [&] {
                b.remote.events.reportEvent(SingleSupplyName(), QStringLiteral("note"), QStringLiteral("probe"));
                return first.waitFor(topic, QStringLiteral("probe"), 200);
            },
            10000));
    }
    b.broker.stop();
    QVERIFY(QTest::qWaitFor([&] { return !b.telemetry->connected(); }, 5000));
    constexpr int Sent = 1005;
    const int queuedBefore = b.telemetry->queuedEvents();
    const qint64 droppedBefore = b.telemetry->droppedEvents();
    for (int n = 0; n < Sent; ++n)
        b.remote.events.reportEvent(SingleSupplyName(), QStringLiteral("note"), QStringLiteral("queued %1").arg(n));
    QCOMPARE(b.telemetry->queuedEvents(), 1000);
    QCOMPARE(b.telemetry->droppedEvents() - droppedBefore, qint64(Sent - 1000 + queuedBefore));

    QVERIFY(b.broker.start());
    QVERIFY(QTest::qWaitFor([&] { return b.telemetry->connected() && b.telemetry->queuedEvents() == 0; }, 40000));
    TopicReader again;
    again.start(b.broker.port(), topic, session);
    // The newest comes through; the five oldest never do; what the broker
    // hands on keeps the order they were reported in. (A broker holds only
    // so many messages for a client away, so not every kept one need reach
    // the reader.)
    QVERIFY(again.waitFor(topic, QStringLiteral("queued %1\"").arg(Sent - 1), 30000));
    QList<int> got;
    for (const QString& p : again.payloads(topic))
        if (p.contains(QLatin1String("queued ")))
            got << Json(p).value("detail").toString().section(u' ', 1).toInt();
    QVERIFY(!got.isEmpty());
    QCOMPARE(got.last(), Sent - 1);
    QVERIFY2(got.first() >= Sent - 1000, qPrintable(QString::number(got.first())));
    QVERIFY(std::is_sorted(got.begin(), got.end()));
    QVERIFY(std::adjacent_find(got.begin(), got.end()) == got.end());
}

void TestMqttConsoles::retainedCommandsNeverActedOn()
{
    // Kept by the broker from an earlier session (a dashboard that ticked
    // "retain"): delivered again at every subscription.
    Bench b;
    TopicReader results;
    b.beforeTelemetry = [&b, &results] {
        const quint16 port = b.broker.port();
        // The reader listens before the telemetry subscribes: it has had
        // the retained probe.
        if (!PublishTo(port, QStringLiteral("lab/b1/probe/set/result"), "probe", true))
            return false;
        results.start(port, QStringLiteral("lab/b1/+/set/result"));
        return results.waitFor(QStringLiteral("lab/b1/probe/set/result"), QStringLiteral("probe")) &&
               PublishTo(port, QStringLiteral("lab/b1/slot-00/set"), R"({"output": true})", true) &&
               PublishTo(port, QStringLiteral("lab/b1/single/set/voltage"), "3", true);
    };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("retained command on lab/b1/slot-00/set was not acted on"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("retained command on lab/b1/single/set was not acted on"));
    QVERIFY(b.start(true));
    QVERIFY(results.waitFor(QStringLiteral("lab/b1/single/set/result"), QStringLiteral("retained")));
    QVERIFY(results.waitFor(QStringLiteral("lab/b1/slot-00/set/result"), QStringLiteral("retained")));
    const QJsonObject refused = Json(results.payloads(QStringLiteral("lab/b1/slot-00/set/result")).value(0));
    QCOMPARE(refused.value("ok").toBool(), false);
    QCOMPARE(refused.value("applied").toBool(), false);
    QCOMPARE(refused.value("error").toInt(), -203);
    QVERIFY(refused.value("message").toString().contains(QStringLiteral("retained command is never acted on")));
    QVERIFY(LinesOf(*b.multi.supplies[0], QStringLiteral("SOUT")).isEmpty());
    QVERIFY(LinesOf(b.single.supply, QStringLiteral("VOLT")).isEmpty());

    // The same command published now (without retain) is acted on.
    QVERIFY(PublishTo(b.broker.port(), QStringLiteral("lab/b1/slot-00/set"), R"({"output": false})"));
    QVERIFY(results.waitFor(QStringLiteral("lab/b1/slot-00/set/result"), QStringLiteral("\"ok\":true")));
    QCOMPARE(LinesOf(*b.multi.supplies[0], QStringLiteral("SOUT")), QStringList{"SOUT0"});
}

void TestMqttConsoles::plainValueTopics()
{
    Bench b;
    QVERIFY(b.start(true));
    b.countAnswers();
    TopicReader results;
    results.start(b.broker.port(), QStringLiteral("lab/b1/+/set/result"));
    const quint16 port = b.broker.port();
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/single/set/voltage"), "7.5"));
    QVERIFY(b.answered(1));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-01/set/output"), "OFF"));
    QVERIFY(b.answered(2));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-00/set/current"), "1.5"));
    QVERIFY(b.answered(3));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-00/set/output"), "maybe"));
    QVERIFY(PublishTo(port, QStringLiteral("lab/b1/slot-00/set/voltage"), "12,5"));
    QVERIFY(b.answered(5));
    QVERIFY(results.waitFor(QStringLiteral("lab/b1/slot-00/set/result"), QStringLiteral("a number expected")));

    QCOMPARE(Json(results.payloads(QStringLiteral("lab/b1/single/set/result")).value(0)),
             Json(R"({"ok":true,"applied":true,"error":0,"message":"No error","voltage":7.5})"));
    QCOMPARE(Json(results.payloads(QStringLiteral("lab/b1/slot-01/set/result")).value(0)).value("output").toBool(), false);
    const QStringList slot0 = results.payloads(QStringLiteral("lab/b1/slot-00/set/result"));
    QCOMPARE(slot0.size(), 3);
    QCOMPARE(Json(slot0[0]).value("current").toDouble(), 1.5);
    QCOMPARE(Json(slot0[1]).value("message").toString(), QStringLiteral("Data type error;on or off expected"));
    QCOMPARE(Json(slot0[2]).value("error").toInt(), -104);
    // The operator's wire.
    QVERIFY(LinesOf(b.single.supply, QStringLiteral("VOLT0")).contains(QStringLiteral("VOLT00750")));
    QCOMPARE(LinesOf(*b.multi.supplies[1], QStringLiteral("SOUT")), QStringList{"SOUT0"});
    QCOMPARE(LinesOf(*b.multi.supplies[0], QStringLiteral("CURR")).size(), 1);
    QVERIFY(LinesOf(*b.multi.supplies[0], QStringLiteral("SOUT")).isEmpty());
}

void TestMqttConsoles::onlyBenchSuppliesGetState()
{
    Bench b;
    QVERIFY(b.start(true));
    b.countAnswers();
    const quint16 port = b.broker.port();
    for (int k = 0; k < 20; ++k)
        QVERIFY(PublishTo(port, QStringLiteral("lab/b1/junk-%1/set").arg(k), R"({"output": true})"));
    QVERIFY(b.answered(20));
    // A real supply's state is retained; a junk name has none.
    TopicReader real;
    real.start(port, QStringLiteral("lab/b1/slot-00/state"), {"--retained-only", "-C", "1", "-W", "5"});
    QVERIFY(real.finished());
    QCOMPARE(real.lines().size(), 1);
    TopicReader junk;
    junk.start(port, QStringLiteral("lab/b1/+/state"), {"--retained-only", "-W", "2"});
    QVERIFY(junk.finished());
    for (const QString& line : junk.lines())
        QVERIFY2(!line.contains(QStringLiteral("junk")), qPrintable(line));
    QCOMPARE(junk.lines().size(), 3);
}

void TestMqttConsoles::homeAssistantDiscovery()
{
    Bench b;
    b.options.discoveryPrefix = QStringLiteral("homeassistant");
    QVERIFY(b.start(true));
    QVERIFY(b.multi.pass());
    // As they are before the script switches slot-01 off.
    const std::optional<SupplySnapshot> before[] = {b.remote.bench.snapshot(SlotSupplyName(0)),
                                                    b.remote.bench.snapshot(SlotSupplyName(1))};
    PythonClient ha;
    ha.start(QString::fromUtf8(kHomeAssistantScript), b.broker.port(), kHomeAssistantPrelude);
    QVERIFY(QTest::qWaitFor([&] { return ha.lines().contains(QStringLiteral("take single out")) || !ha.running(); },
                            40000));
    b.remote.bench.detach(b.singleControl.get());
    QVERIFY(ha.wait(30000));
    const QStringList got = ha.lines();
    QCOMPARE(got.mid(0, 3), (QStringList{"configs True 18", "unique ids True", "states True"}));
    QCOMPARE(got.mid(got.size() - 5),
             (QStringList{"switched True", "number True", "again True", "take single out", "removed True 6 12"}));

    // One device per supply, every entity available from PREFIX/status.
    QMap<QString, QStringList> entity;
    for (const QString& line : got.mid(3, 18)) {
        const QStringList f = line.split(QLatin1Char('|'));
        entity.insert(f[0], f.mid(1));
        QCOMPARE(f.value(2), QStringLiteral("True"));
    }
    QCOMPARE(entity.size(), 18);
    for (const QString& supply : {SingleSupplyName(), SlotSupplyName(0), SlotSupplyName(1)}) {
        const QString id = QStringLiteral("lab_b1_") + supply;
        QCOMPARE(entity.value(id + "_voltage").mid(2, 1), QStringList{id});
        QCOMPARE(entity.value(id + "_voltage").mid(4), (QStringList{"voltage", "V", "measurement"}));
        QCOMPARE(entity.value(id + "_current").mid(4), (QStringList{"current", "A", "measurement"}));
        QCOMPARE(entity.value(id + "_power").mid(4), (QStringList{"power", "W", "measurement"}));
        const std::optional<SupplySnapshot> s = supply == SingleSupplyName() ? std::nullopt
                                                : before[supply == SlotSupplyName(0) ? 0 : 1];
        const QStringList sw = entity.value(id + "_output");
        QCOMPARE(sw.value(0), QStringLiteral("switch"));
        QCOMPARE(sw.value(5), QStringLiteral("lab/b1/%1/set").arg(supply));
        QCOMPARE(sw.value(6), QStringLiteral("{\"output\": true}"));
        const QStringList volts = entity.value(id + "_voltage_set");
        QCOMPARE(volts.value(0), QStringLiteral("number"));
        QCOMPARE(volts.value(7), QStringLiteral("lab/b1/%1/set/voltage").arg(supply));
        QCOMPARE(volts.value(5), QStringLiteral("0"));
        if (s) {
            QCOMPARE(volts.value(6).toDouble(), s->ratedV);
            QCOMPARE(entity.value(id + "_current_set").value(6).toDouble(), s->ratedC);
            QCOMPARE(sw.value(4), *s->output ? QStringLiteral("ON") : QStringLiteral("OFF"));
        }
    }
    QCOMPARE(entity.value("lab_b1_single_current_set").value(6).toDouble(), 5.0);
    // The switch and the number went out on the operator's wire.
    QCOMPARE(LinesOf(*b.multi.supplies[1], QStringLiteral("SOUT")), QStringList{"SOUT0"});
    QVERIFY(LinesOf(b.single.supply, QStringLiteral("VOLT0")).contains(QStringLiteral("VOLT00350")));
}

QTEST_MAIN(TestMqttConsoles)
#include "test_mqtt_consoles.moc"
