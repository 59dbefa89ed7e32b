// The alarm engine behind the command server, without widgets: "ALAR?"
// lists the open alarms oldest first (acknowledged ones too, cleared ones
// not), "ALAR:ACK" acknowledges one by its text or all, in the name of
// "remote", and a latched alarm whose condition is over ends with it. An
// engine that is gone has no alarms.
#include <QTcpSocket>
#include <QtTest>

#include <memory>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"
#include "remote/command_server.h"
#include "remote/consoles/engine_alarms.h"
#include "remote/remote_bench.h"
#include "tests/alarms/alarm_fixture.h"

namespace {

// slot-03 over its voltage limit, then slot-00 over its (latching) current
// limit; the command server on a free loopback port over the adapter.
struct EngineBench {
    BenchEvents hub;
    std::unique_ptr<AlarmEngine> engine = std::make_unique<AlarmEngine>();
    EngineAlarms adapter{*engine};
    RemoteBench bench{&hub};
    std::unique_ptr<CommandServer> server;
    QTcpSocket client;
    QList<SupplyEvent> events;
    int slot0 = -1;
    int slot3 = -1;

    bool start()
    {
        engine->setEvents(&hub);
        engine->setRules({MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 1.5),
                          MakeRule(QStringLiteral("over-i"), AlarmKind::CurrentHigh, 1.0, 1, AlarmAction::Notify, true)});
        QObject::connect(&hub, &BenchEvents::eventHappened, &hub, [this](const SupplyEvent& e) { events << e; });
        bench.setAlarmSource(&adapter);
        slot0 = engine->supply(QStringLiteral("slot-00"));
        slot3 = engine->supply(QStringLiteral("slot-03"));
        engine->reading(slot3, BenchNowMs(), true, 2.0, 0.1);
        engine->reading(slot0, BenchNowMs(), true, 1.0, 1.5);
        server = std::make_unique<CommandServer>(bench, CommandServer::Options{});
        QString error;
        if (!server->listen(&error))
            return false;
        client.connectToHost(QHostAddress::LocalHost, server->port());
        return client.waitForConnected(5000);
    }
    // Both conditions over: the voltage alarm clears, the latched one waits.
    void endConditions()
    {
        engine->reading(slot3, BenchNowMs(), true, 1.0, 0.1);
        engine->reading(slot0, BenchNowMs(), true, 1.0, 0.5);
    }
    QByteArray ask(const QByteArray& line)
    {
        client.write(line + "\n");
        if (!QTest::qWaitFor([&] { return client.canReadLine(); }, 5000))
            return QByteArray("(no answer)");
        return client.readLine().trimmed();
    }
    // "supply rule state" of every alarm, oldest first.
    QStringList states() const
    {
        QStringList out;
        for (const Alarm& a : engine->alarms())
            out << EngineAlarms::Text(a) + QLatin1Char(' ') + AlarmStateName(a.state);
        return out;
    }
};

} // namespace

class TestModelEngineAlarms : public QObject {
    Q_OBJECT
private slots:
    void alarmsOverTheCommandServer_data()
    {
        QTest::addColumn<bool>("conditionsOver");
        QTest::addColumn<QByteArray>("command"); // before the last "ALAR?"; empty: none
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<int>("acknowledgedByRemote");
        QTest::newRow("open ones, oldest first")
            << false << QByteArray() << QByteArray("2,\"slot-03 over-v\",\"slot-00 over-i\"")
            << QStringList{"slot-03 over-v active", "slot-00 over-i active"} << 0;
        QTest::newRow("one by its text stays listed")
            << false << QByteArray("ALAR:ACK \"slot-03 over-v\"") << QByteArray("2,\"slot-03 over-v\",\"slot-00 over-i\"")
            << QStringList{"slot-03 over-v acknowledged", "slot-00 over-i active"} << 1;
        QTest::newRow("all at once") << false << QByteArray("ALAR:ACK")
                                     << QByteArray("2,\"slot-03 over-v\",\"slot-00 over-i\"")
                                     << QStringList{"slot-03 over-v acknowledged", "slot-00 over-i acknowledged"} << 2;
        QTest::newRow("an unknown text, none") << false << QByteArray("ALAR:ACK \"slot-00 over-v\"")
                                               << QByteArray("2,\"slot-03 over-v\",\"slot-00 over-i\"")
                                               << QStringList{"slot-03 over-v active", "slot-00 over-i active"} << 0;
        QTest::newRow("cleared ones are not listed")
            << true << QByteArray() << QByteArray("1,\"slot-00 over-i\"")
            << QStringList{"slot-03 over-v cleared", "slot-00 over-i active"} << 0;
        QTest::newRow("a latched one over ends with its acknowledgement")
            << true << QByteArray("ALAR:ACK \"slot-00 over-i\"") << QByteArray("0")
            << QStringList{"slot-03 over-v cleared", "slot-00 over-i cleared"} << 1;
    }

    void alarmsOverTheCommandServer()
    {
        QFETCH(bool, conditionsOver);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, listed);
        QFETCH(QStringList, states);
        QFETCH(int, acknowledgedByRemote);
        EngineBench b;
        QVERIFY(b.start());
        if (conditionsOver)
            b.endConditions();
        if (!command.isEmpty())
            b.client.write(command + "\n");
        QCOMPARE(b.ask("ALAR?"), listed);
        QCOMPARE(b.ask("SYST:ERR?"), QByteArray("0,\"No error\""));
        QCOMPARE(b.states(), states);
        int byRemote = 0;
        for (const SupplyEvent& e : b.events)
            if (e.name == QLatin1String("alarm_acknowledged") && e.detail.endsWith(QLatin1String(" by=remote")))
                ++byRemote;
        QCOMPARE(byRemote, acknowledgedByRemote);
    }

    // The GUI's engine goes with its window before the remote interfaces.
    void aGoneEngineHasNoAlarms()
    {
        EngineBench b;
        QVERIFY(b.start());
        QCOMPARE(b.ask("ALAR?").left(2), QByteArray("2,"));
        b.engine.reset();
        QCOMPARE(b.ask("ALAR?"), QByteArray("0"));
        b.client.write("ALAR:ACK\n");
        QCOMPARE(b.ask("SYST:ERR?"), QByteArray("0,\"No error\""));
    }
};

QTEST_GUILESS_MAIN(TestModelEngineAlarms)
#include "test_model_engine_alarms.moc"
