// krn-benchd running a bench program over simulated supplies: started once
// the roster is identified, driven and read over the command server, ended
// by SIGTERM as on_stop says, and resumed by the operator after a kill -9.
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

#include "tests/remote/mosquitto_broker.h"
#include "tests/remote/python_client.h"
#include "tests/service/benchd_fixture.h"

namespace {

// One line to the command server and, for a query, its answer.
QString Ask(quint16 port, const QString& line)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(5000))
        return QStringLiteral("no connection");
    s.write(line.toUtf8() + "\nSYST:ERR?\n");
    QByteArray got;
    const int want = line.contains(QLatin1Char('?')) ? 2 : 1;
    (void)QTest::qWaitFor([&] {
        s.waitForReadyRead(100);
        got += s.readAll();
        return got.count('\n') >= want;
    }, 10000);
    return QString::fromUtf8(got).trimmed().replace(QLatin1Char('\n'), QLatin1Char('|'));
}

quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int Count(const QStringList& lines, const QString& line) { return int(lines.count(line)); }

// The lines supply k received.
QStringList LinesOf(const BenchdFixture& b, int k)
{
    QStringList out;
    for (const BenchLine& w : b.wire)
        if (w.supply == k)
            out << w.line;
    return out;
}

// The program file in the fixture's folder; empty when it cannot be written.
QString WriteProgram(const BenchdFixture& b, const QByteArray& text)
{
    const QString file = b.dir.filePath(QStringLiteral("p.json"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return {};
    return file;
}

// Whether any supply received this line.
bool Sent(const BenchdFixture& b, const QString& line)
{
    return std::any_of(b.wire.begin(), b.wire.end(), [&](const BenchLine& w) { return w.line == line; });
}

} // namespace

class TestBenchdPrograms : public QObject {
    Q_OBJECT
private slots:
    void runsOverTheCommandServerAndStopsOnSigterm()
    {
        BenchdFixture b;
        QVERIFY(b.prepare(3));
        const QString file = WriteProgram(b, R"({"name":"soak","supplies":["slot-00","slot-01","slot-02"],"steps":[
            {"voltage":5.0,"current":1.0,"output":true,"hold_s":600}]})");
        QVERIFY(!file.isEmpty());
        const quint16 port = FreePort();
        QVERIFY(b.start(b.arguments({QStringLiteral("--run-program"), file, QStringLiteral("--scpi"),
                                     QStringLiteral("127.0.0.1:%1").arg(port)})));
        QVERIFY(b.waitForLog("program \"soak\" runs", 15000));
        QTRY_VERIFY_WITH_TIMEOUT(Ask(port, QStringLiteral("PROG:STAT?")).startsWith(QStringLiteral("RUNNING,1,1,")), 10000);
        QVERIFY(Ask(port, QStringLiteral("PROG:STAT? (@1)")).startsWith(QStringLiteral("RUNNING,1,1,")));
        QCOMPARE(Ask(port, QStringLiteral("PROG:PAUSE")), QStringLiteral("0,\"No error\""));
        QVERIFY(Ask(port, QStringLiteral("PROG:STAT?")).startsWith(QStringLiteral("PAUSED,1,1,")));
        QCOMPARE(Ask(port, QStringLiteral("PROG:RES")), QStringLiteral("0,\"No error\""));
        // A second run while one runs is refused with its reason.
        QVERIFY(Ask(port, QStringLiteral("PROG:RUN")).startsWith(QStringLiteral("-200,")));
        b.signal(SIGTERM);
        QVERIFY(b.waitForEnd(15000));
        for (int k = 0; k < 3; ++k) {
            QStringList lines;
            for (const BenchLine& w : b.wire)
                if (w.supply == k)
                    lines << w.line;
            QCOMPARE(Count(lines, QStringLiteral("SOUT1")), 1);
            QVERIFY2(lines.indexOf(QStringLiteral("SOUT0")) > lines.indexOf(QStringLiteral("SOUT1")), qPrintable(lines.join(' ')));
        }
    }

    // A test engineer's pyvisa script loads, runs, pauses, resumes and stops
    // a program; its events reach MQTT as every bench event does.
    void pyvisaDrivesAProgramAndMqttCarriesItsEvents()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        TopicReader mqtt;
        mqtt.start(broker.port(), QStringLiteral("bench/#"));
        BenchdFixture b;
        QVERIFY(b.prepare(2));
        const QString file = WriteProgram(b, R"({"name":"cycle","supplies":["slot-00","slot-01"],"steps":[
            {"voltage":4.0,"current":0.5,"output":true,"hold_s":600},{"voltage":1.0}]})");
        QVERIFY(!file.isEmpty());
        const quint16 port = FreePort();
        QVERIFY(b.start(b.arguments({QStringLiteral("--scpi"), QStringLiteral("127.0.0.1:%1").arg(port),
                                     QStringLiteral("--mqtt"), broker.url(QStringLiteral("bench"))})));
        QVERIFY(b.waitForPolls({0, 1}, 1));
        bool ok = false;
        const QStringList out = PythonClient::Run(QStringLiteral(R"(
i = inst()
out(i.query('PROG:STAT?'))
i.write('PROG:LOAD "%1/none.json"')
out(i.query('SYST:ERR?'))
i.write('PROG:LOAD "%2"')
i.write('PROG:RUN')
out(i.query('SYST:ERR?'))
for _ in range(100):
    if i.query('PROG:STAT?').startswith('RUNNING,1,1,'):
        break
    time.sleep(0.1)
i.write('PROG:PAUSE')
out(i.query('PROG:STAT? (@1)'))
i.write('PROG:RES')
out(i.query('PROG:STAT?').split(',')[0])
i.write('PROG:STOP')
out(i.query('PROG:STAT?'))
out(i.query('SYST:ERR?'))
)")
                                                      .arg(b.dir.path(), file),
                                                  port, &ok);
        QVERIFY2(ok, qPrintable(out.join('|')));
        QCOMPARE(out.size(), 7);
        QVERIFY2(out[0].startsWith(QStringLiteral("IDLE,0,0,")), qPrintable(out[0]));
        QVERIFY2(out[1].startsWith(QStringLiteral("-200,")), qPrintable(out[1]));
        QCOMPARE(out[2], QStringLiteral("0,\"No error\""));
        QVERIFY2(out[3].startsWith(QStringLiteral("PAUSED,1,1,")), qPrintable(out[3]));
        QCOMPARE(out[4], QStringLiteral("RUNNING"));
        QVERIFY2(out[5].startsWith(QStringLiteral("IDLE")), qPrintable(out[5]));
        QCOMPARE(out[6], QStringLiteral("0,\"No error\""));
        // The stop switched both outputs off again.
        for (int k = 0; k < 2; ++k)
            QTRY_VERIFY_WITH_TIMEOUT(LinesOf(b, k).contains(QStringLiteral("SOUT0")), 10000);
        // Whole-program events on the bench's topic, a supply's on its own.
        for (const char* name : {"program_run", "program_paused", "program_resumed", "program_end"})
            QVERIFY2(mqtt.waitFor(QStringLiteral("bench/event"), QString::fromLatin1(name)), name);
        for (const char* topic : {"bench/slot-00/event", "bench/slot-01/event"})
            QVERIFY2(mqtt.waitFor(QString::fromLatin1(topic), QStringLiteral("program_step")), qPrintable(mqtt.lines().join('\n')));
        b.signal(SIGTERM);
        QVERIFY(b.waitForEnd(15000));
    }

    // While a program holds a supply, the command server and MQTT cannot set
    // it (the reason comes back, nothing reaches the supply); a supply the
    // program does not hold takes them, and so does the held one once the
    // program has stopped.
    void heldSupplyRefusesEveryOtherSetter()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        TopicReader mqtt;
        mqtt.start(broker.port(), QStringLiteral("bench/+/set/result"));
        BenchdFixture b;
        QVERIFY(b.prepare(2));
        const QString file = WriteProgram(b, R"({"name":"held","supplies":["slot-00"],"on_stop":"hold","steps":[
            {"voltage":5.0,"current":1.0,"output":true,"hold_s":600}]})");
        QVERIFY(!file.isEmpty());
        const quint16 port = FreePort();
        QVERIFY(b.start(b.arguments({QStringLiteral("--run-program"), file, QStringLiteral("--scpi"),
                                     QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--mqtt"),
                                     broker.url(QStringLiteral("bench")), QStringLiteral("--mqtt-commands")})));
        QTRY_VERIFY_WITH_TIMEOUT(LinesOf(b, 0).contains(QStringLiteral("SOUT1")), 15000);

        const QString refused = Ask(port, QStringLiteral("SOUR:VOLT 3,(@0)"));
        QVERIFY2(refused.startsWith(QStringLiteral("-221,")) && refused.contains(QStringLiteral("slot-00: the bench program \"\"held\"\" runs")),
                 qPrintable(refused));
        QVERIFY2(Ask(port, QStringLiteral("OUTP OFF,(@0)")).startsWith(QStringLiteral("-221,")), "output taken");
        QCOMPARE(Ask(port, QStringLiteral("SOUR:VOLT 3,(@1)")), QStringLiteral("0,\"No error\""));
        QVERIFY(PublishTo(broker.port(), QStringLiteral("bench/slot-00/set"), R"({"voltage": 2})"));
        QVERIFY2(mqtt.waitFor(QStringLiteral("bench/slot-00/set/result"), QStringLiteral("bench program")),
                 qPrintable(mqtt.lines().join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(LinesOf(b, 1).contains(QStringLiteral("VOLT0300")), 10000);
        QStringList held = LinesOf(b, 0);
        for (const QString& line : {QStringLiteral("VOLT0300"), QStringLiteral("VOLT0200"), QStringLiteral("SOUT0")})
            QVERIFY2(!held.contains(line), qPrintable(held.join(' ')));

        QCOMPARE(Ask(port, QStringLiteral("PROG:STOP")), QStringLiteral("0,\"No error\""));
        QCOMPARE(Ask(port, QStringLiteral("SOUR:VOLT 3,(@0)")), QStringLiteral("0,\"No error\""));
        QTRY_VERIFY_WITH_TIMEOUT(LinesOf(b, 0).contains(QStringLiteral("VOLT0300")), 10000);
        b.signal(SIGTERM);
        QVERIFY(b.waitForEnd(15000));
    }

    void refusedProgramSendsNothingAndEnds()
    {
        BenchdFixture b;
        QVERIFY(b.prepare(2));
        const QString file = WriteProgram(b, R"({"name":"hot","supplies":["slot-00","slot-01"],"steps":[{"voltage":60}]})");
        QVERIFY(!file.isEmpty());
        QVERIFY(b.start(b.arguments({QStringLiteral("--run-program"), file})));
        QVERIFY(b.waitForEnd(20000));
        QVERIFY2(b.log.contains("program refused: step 1, slot-00: voltage 60 V is above"), b.log.constData());
        QCOMPARE(b.service.exitCode(), 1);
        for (const BenchLine& w : b.wire)
            QVERIFY2(!w.line.startsWith(QStringLiteral("VOLT")) && !w.line.startsWith(QStringLiteral("SOUT1")),
                     qPrintable(w.line));
    }

    // After a kill -9 nothing resumes by itself; --resume-program goes on
    // from the step that was cut short.
    void killedRunIsReportedAndResumedByTheOperator()
    {
        BenchdFixture b;
        QVERIFY(b.prepare(1));
        const QString file = WriteProgram(b, R"({"name":"age","supplies":["slot-00"],"steps":[
            {"voltage":2.0,"output":true,"hold_s":1},{"voltage":3.0,"hold_s":600},{"voltage":4.0}]})");
        QVERIFY(!file.isEmpty());
        QVERIFY(b.start(b.arguments({QStringLiteral("--run-program"), file})));
        QTRY_VERIFY_WITH_TIMEOUT(Sent(b, QStringLiteral("VOLT0300")), 15000);
        // The progress is kept every few seconds and at each step.
        QTest::qWait(6000);
        b.service.kill();
        QVERIFY(b.waitForEnd());
        b.wire.clear();

        QVERIFY(b.start(b.arguments()));
        QVERIFY2(b.waitForLog("program \"age\" at step 2, cycle 1", 10000), b.log.constData());
        QVERIFY(b.waitForPolls({0}, 2));
        for (const BenchLine& w : b.wire)
            QVERIFY2(!w.line.startsWith(QStringLiteral("VOLT")), qPrintable(w.line));
        b.signal(SIGTERM);
        QVERIFY(b.waitForEnd(15000));
        b.wire.clear();

        QVERIFY(b.start(b.arguments({QStringLiteral("--resume-program")})));
        QVERIFY(b.waitForLog("program \"age\" runs", 15000));
        QTRY_VERIFY_WITH_TIMEOUT(Sent(b, QStringLiteral("VOLT0300")), 10000);
        for (const BenchLine& w : b.wire)
            QVERIFY2(w.line != QStringLiteral("VOLT0200"), "the first step ran again");
        b.signal(SIGTERM);
        QVERIFY(b.waitForEnd(15000));
    }
};

QTEST_GUILESS_MAIN(TestBenchdPrograms)
#include "test_benchd_programs.moc"
