// ALAR:SHEL over the command server's interpreter with the bench's alarm
// engine behind it: the named open alarm is shelved for the seconds given,
// recorded in the name of "scpi"; a time out of range, a text of no open
// alarm and a read-only server are refused with their errors.
#include <QTest>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "remote/consoles/engine_alarms.h"
#include "remote/mqtt_shelve.h"
#include "remote/remote_bench.h"
#include "remote/scpi_interpreter.h"

namespace {

QString Run(ScpiInterpreter& interpreter, const QString& line)
{
    std::optional<QString> answer;
    bool done = false;
    [](QCoro::Task<std::optional<QString>> t, std::optional<QString>* out, bool* finished) -> QCoro::Task<void> {
        *out = co_await std::move(t);
        *finished = true;
    }(interpreter.execute(line), &answer, &done);
    return !done ? QStringLiteral("<pending>") : answer ? *answer : QStringLiteral("<none>");
}

} // namespace

class TestScpiShelve : public QObject {
    Q_OBJECT
private slots:
    void shelvesTheNamedOpenAlarm_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("error"); // SYST:ERR? afterwards
        QTest::addColumn<bool>("shelved");
        QTest::newRow("ten minutes") << false << "ALAR:SHEL \"slot-03 over-v\",600" << "0,\"No error\"" << true;
        QTest::newRow("long form") << false << "ALARM:SHELVE 'slot-03 over-v',60" << "0,\"No error\"" << true;
        QTest::newRow("no such alarm") << false << "ALAR:SHEL \"slot-04 over-v\",600"
                                       << "-224,\"Illegal parameter value;no such open alarm\"" << false;
        QTest::newRow("too long") << false << "ALAR:SHEL \"slot-03 over-v\",604801"
                                  << "-222,\"Data out of range;whole seconds from 0 to 604800\"" << false;
        QTest::newRow("no seconds") << false << "ALAR:SHEL \"slot-03 over-v\"" << "-109,\"Missing parameter\"" << false;
        QTest::newRow("read-only") << true << "ALAR:SHEL \"slot-03 over-v\",600"
                                   << "-203,\"Command protected;the server is read-only\"" << false;
    }
    void shelvesTheNamedOpenAlarm()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, command);
        QFETCH(QString, error);
        QFETCH(bool, shelved);
        BenchEvents events;
        QList<SupplyEvent> seen;
        connect(&events, &BenchEvents::eventHappened, this, [&](const SupplyEvent& e) { seen.append(e); });
        AlarmEngine engine;
        engine.setEvents(&events);
        AlarmRule over;
        over.name = QStringLiteral("over-v");
        over.limit = 10;
        engine.setRules({over});
        engine.reading(engine.supply(QStringLiteral("slot-03")), BenchNowMs(), true, 12, 1);
        EngineAlarms alarms(engine);
        RemoteBench bench(&events);
        bench.setAlarmSource(&alarms);
        ScpiInterpreter interpreter(bench, ScpiAccess{readOnly, {}},
                                    {QStringLiteral("KRN"), QStringLiteral("KRN Control"), QStringLiteral("host"),
                                     QStringLiteral("1.0.0")});
        QCOMPARE(Run(interpreter, command), QStringLiteral("<none>"));
        QCOMPARE(Run(interpreter, QStringLiteral("SYST:ERR?")), error);
        QCOMPARE(engine.shelved(engine.alarms().front()), shelved);
        bool recorded = false;
        for (const SupplyEvent& e : seen)
            recorded = recorded || (e.name == QLatin1String("alarm_shelved") && e.detail.endsWith(QLatin1String(" by=scpi")));
        QCOMPARE(recorded, shelved);
        // Still listed: shelved is not gone.
        QCOMPARE(Run(interpreter, QStringLiteral("ALAR?")), QStringLiteral("1,\"slot-03 over-v\""));
    }

    // The MQTT shelve payload: a rule and whole seconds, nothing else.
    void mqttShelvePayloads_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("fault");
        QTest::newRow("good") << QByteArray(R"({"rule": "over-v", "seconds": 600})") << "over-v" << 600 << "";
        QTest::newRow("back at once") << QByteArray(R"({"seconds": 0, "rule": "a"})") << "a" << 0 << "";
        QTest::newRow("fraction") << QByteArray(R"({"rule": "a", "seconds": 1.5})") << "" << 0 << "a whole number";
        QTest::newRow("too long") << QByteArray(R"({"rule": "a", "seconds": 604801})") << "" << 0 << "a whole number";
        QTest::newRow("extra key") << QByteArray(R"({"rule": "a", "seconds": 5, "by": "x"})") << "" << 0 << "expected";
        QTest::newRow("seconds as text") << QByteArray(R"({"rule": "a", "seconds": "5"})") << "" << 0 << "expected";
        QTest::newRow("not JSON") << QByteArray("shelve a") << "" << 0 << "expected";
        QTest::newRow("huge") << QByteArray(2000, ' ') << "" << 0 << "longer than";
    }
    void mqttShelvePayloads()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, rule);
        QFETCH(int, seconds);
        QFETCH(QString, fault);
        const MqttShelveCommand c = ParseShelveCommand(payload);
        QVERIFY2(fault.isEmpty() ? c.fault.isEmpty() : c.fault.contains(fault), qPrintable(c.fault));
        QCOMPARE(c.rule, rule);
        QCOMPARE(c.seconds, seconds);
        QCOMPARE(ShelveResultJson(1, QString()), QByteArray(R"({"ok":true,"shelved":1})"));
    }
};

QTEST_GUILESS_MAIN(TestScpiShelve)
#include "test_scpi_shelve.moc"
