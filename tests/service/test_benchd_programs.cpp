// krn-benchd running a bench program over simulated supplies: started once
// the roster is identified, driven and read over the command server, ended
// by SIGTERM as on_stop says, and resumed by the operator after a kill -9.
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>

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
