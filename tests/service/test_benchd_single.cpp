// krn-benchd --single as a child process against a simulated supply on
// loopback UDP: the supply of the store's link settings identified, polled
// and recorded; its step program from the store's table run once it is
// identified, with the supply's active preset, line by line as the console
// sends it; SIGTERM stops the program and says "ENDS"; SIGHUP takes new link
// settings from the store; the single supply has one owner per store; the
// store's alarm rules act on the supply and its link is recorded.
#include <QElapsedTimer>
#include <QRegularExpression>

#include "alarms/alarm_rules_store.h"
#include "record/record_reader.h"
#include "sim/sim_serial_supply.h"
#include "store/settings.h"
#include "tests/alarms/alarm_fixture.h"
#include "tests/service/single_fixture.h"
#include "tests/single/wire_lines.h"

namespace {
// The recorded events of the single supply, as "name detail".
QStringList RecordedEvents(const QString& folder)
{
    QStringList out;
    RecordReader(folder).events({}, 0, std::numeric_limits<qint64>::max(), [&](const RecordedEvent& e) {
        if (e.supply == QLatin1String("single"))
            out << e.name + u' ' + e.detail;
        return true;
    });
    return out;
}

int RepliedReadings(const QString& folder)
{
    int n = 0;
    RecordReader(folder).readings({}, 0, std::numeric_limits<qint64>::max(), [&](const RecordedReading& r) {
        if (r.ok && r.supply == QLatin1String("single"))
            ++n;
        return true;
    });
    return n;
}

// The lines from the first one starting with `mnemonic` on, without polls.
QStringList NonPollsFrom(const QStringList& received, const QString& mnemonic)
{
    const QStringList lines = WithoutPolls(received);
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(mnemonic))
            return lines.mid(i);
    return {};
}
} // namespace

class TestBenchdSingle : public QObject {
    Q_OBJECT
private slots:
    // Two steps, two cycles, preset B active and the output off on the
    // supply: the recall and every step on the wire in order (the first
    // switches the output on), a log line per step and at the end, the steps
    // and the polls recorded; after the end the supply is still polled, and
    // SIGTERM says "ENDS" and exits 0.
    void runsTheStepProgramToItsEnd()
    {
        SingleServiceFixture f;
        QVERIFY(f.prepare({MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}));
        f.supply.model().setPresetInUse(1);
        f.supply.model().setOutputOn(false);
        QVERIFY2(f.start(f.arguments({QStringLiteral("--run-steps"), QStringLiteral("--cycles"), QStringLiteral("2")})),
                 f.log.constData());
        QVERIFY2(f.waitForLog("steps: the program ended after 2 cycles", 20000), f.log.constData());
        const qsizetype ended = f.supply.received().size();
        QVERIFY(QTest::qWaitFor([&] { return f.supply.received().mid(ended).count(QStringLiteral("GETD")) >= 2; }, 5000));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(NonPollsFrom(f.supply.received(), QStringLiteral("SABC")),
                 (QStringList{"SABC1", "GETS0", "GETS1", "GETS2", "SETD105001000", "SOUT1", "SETD103000500", "SOUT0",
                              "SETD105001000", "SOUT1", "SETD103000500", "SOUT0", "ENDS"}));

        const QStringList logged = QString::fromUtf8(f.log).split(u'\n').filter(QStringLiteral("steps: "));
        QCOMPARE(logged.size(), 6);
        QVERIFY2(logged[0].contains(QLatin1String("starts with preset B, 2 steps, 2 cycles")), qPrintable(logged[0]));
        const QStringList steps = logged.mid(1, 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(steps[i].endsWith(QStringLiteral("step %1 of 2, cycle %2").arg(i % 2 + 1).arg(i / 2 + 1)),
                     qPrintable(steps[i]));

        const QStringList events = RecordedEvents(f.recordings());
        QCOMPARE(events.filter(QRegularExpression(QStringLiteral("^step "))),
                 (QStringList{"step step=1 cycle=1", "step step=2 cycle=1", "step step=1 cycle=2",
                              "step step=2 cycle=2"}));
        QVERIFY2(events.contains(QStringLiteral("console_open console=single")) &&
                     events.contains(QStringLiteral("console_close console=single")) &&
                     !events.filter(QRegularExpression(QStringLiteral("^identified "))).isEmpty(),
                 qPrintable(events.join(u'\n')));
        QVERIFY(RepliedReadings(f.recordings()) >= 4);
    }

    // SIGTERM or SIGINT while an endless program runs: the program stops (no
    // further step), "ENDS" is the last line, exit 0 within the second's budget.
    void sigtermStopsTheProgram_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void sigtermStopsTheProgram()
    {
        QFETCH(int, signal);
        SingleServiceFixture f;
        QVERIFY(f.prepare({MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}));
        QVERIFY2(f.start(f.arguments({QStringLiteral("--run-steps"), QStringLiteral("--cycles=0")})), f.log.constData());
        QVERIFY2(f.waitForLog("step 2 of 2, cycle 1", 10000), f.log.constData());

        QElapsedTimer stopping;
        stopping.start();
        f.signal(signal);
        QVERIFY(f.waitForEnd());
        std::printf("%s to exit with a step program running: %lld ms (bound 1100 ms)\n", QTest::currentDataTag(),
                    static_cast<long long>(stopping.elapsed()));
        QCOMPARE(f.service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(f.supply.received().constLast(), QStringLiteral("ENDS"));
        QVERIFY2(f.log.contains("steps: the program was stopped at cycle"), f.log.constData());
        QVERIFY(!f.log.contains("the program ended"));
        QVERIFY(!RecordedEvents(f.recordings()).contains(QStringLiteral("step step=1 cycle=3")));
    }

    // SIGHUP while a step program runs: the settings are read again and the
    // program goes on where it was (its next steps on the wire and in the
    // recording), until SIGTERM stops it.
    void sighupLeavesTheProgramRunning()
    {
        SingleServiceFixture f;
        QVERIFY(f.prepare({MakeStep(5, 1, 0, 1, true), MakeStep(3, 0.5f, 0, 1, false)}));
        QVERIFY2(f.start(f.arguments({QStringLiteral("--run-steps"), QStringLiteral("--cycles=0")})), f.log.constData());
        QVERIFY2(f.waitForLog("step 1 of 2, cycle 2", 15000), f.log.constData());
        f.signal(SIGHUP);
        QVERIFY2(f.waitForLog("reload:", 10000), f.log.constData());
        const qsizetype reloadAt = f.log.indexOf("reload:");
        // The program's next steps come after the reload.
        QVERIFY2(QTest::qWaitFor([&] { return f.log.indexOf("step 1 of 2, cycle 3", reloadAt) >= 0; }, 20000),
                 f.log.constData());
        QCOMPARE(f.service.state(), QProcess::Running);
        QVERIFY(!f.log.contains("steps: the program was stopped"));

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(f.supply.received().constLast(), QStringLiteral("ENDS"));
        QVERIFY2(f.log.contains("steps: the program was stopped at cycle"), f.log.constData());
        QVERIFY(RecordedEvents(f.recordings()).contains(QStringLiteral("step step=1 cycle=3")));
    }

    // SIGHUP after the stored remote port changed: the supply there is
    // identified and polled, the first one no more; "ENDS" goes to the new one.
    void reloadTakesTheNewLinkSettings()
    {
        SingleServiceFixture f;
        QVERIFY(f.prepare());
        SimUdpSupply other;
        QVERIFY(other.listen());
        QVERIFY2(f.start(f.arguments({QStringLiteral("--no-record")})), f.log.constData());
        QVERIFY(QTest::qWaitFor([&] { return f.supply.received().contains(QStringLiteral("GETD")); }, 5000));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY2(opened.store, qPrintable(opened.error));
            QVERIFY(StoreLoopbackLinkRows(*opened.store, other.port()));
        }
        f.signal(SIGHUP);
        QVERIFY(QTest::qWaitFor([&] { return other.received().contains(QStringLiteral("GETD")); }, 10000));
        const qsizetype before = f.supply.received().size();
        QVERIFY(QTest::qWaitFor([&] { return other.received().count(QStringLiteral("GETD")) >= 3; }, 5000));
        QCOMPARE(f.supply.received().size(), before);
        QVERIFY2(f.log.contains("reload: the link settings changed"), f.log.constData());

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(other.received().constLast(), QStringLiteral("ENDS"));
    }

    // A serial link over a pseudo-terminal the options or the environment
    // name, as the GUI takes it: the probe finds the supply there.
    void serialLinkOverAnOfferedDevice_data()
    {
        QTest::addColumn<bool>("byOption");
        QTest::newRow("--serial-device") << true;
        QTest::newRow("KRN_SERIAL_DEVICES") << false;
    }
    void serialLinkOverAnOfferedDevice()
    {
        QFETCH(bool, byOption);
        SingleServiceFixture f;
        QVERIFY(f.prepare());
        f.supply.faults().silent = true; // the UDP settings lead nowhere
        QTemporaryDir ttyDir;
        const QString tty = ttyDir.filePath(QStringLiteral("ttyKRN0"));
        SimSerialSupply serial;
        QVERIFY(serial.open(tty));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY2(opened.store, qPrintable(opened.error));
            QVERIFY(WriteSetting(opened.store->sys(), QStringLiteral("UsbPort"), QStringLiteral("0")));
        }
        QStringList args = f.arguments({QStringLiteral("--no-record")});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (byOption)
            args << QStringLiteral("--serial-device") << tty;
        else
            env.insert(QStringLiteral("KRN_SERIAL_DEVICES"), QStringLiteral("/nonexistent/ttyX:") + tty);
        f.service.setProcessEnvironment(env);
        QVERIFY2(f.start(args), f.log.constData());
        QVERIFY2(f.log.contains(QByteArray("serial link ") + tty.toLocal8Bit()), f.log.constData());
        QVERIFY(QTest::qWaitFor([&] { return serial.received().contains(QStringLiteral("GETD")); }, 5000));
        QVERIFY(serial.received().contains(QStringLiteral("GALL")));
        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(serial.received().constLast(), QStringLiteral("ENDS"));
    }

    // A second --single service over the same store stops at start-up with
    // exit code 1 and names the first.
    void oneOwnerOfTheSingleSupply()
    {
        SingleServiceFixture f;
        QVERIFY(f.prepare());
        QVERIFY2(f.start(f.arguments()), f.log.constData());
        // Polled: the first has let the store go and holds only the supply.
        QVERIFY(QTest::qWaitFor([&] { return f.supply.received().contains(QStringLiteral("GETD")); }, 5000));
        QProcess second;
        second.start(QStringLiteral(KRN_BENCHD), f.arguments({QStringLiteral("--no-record")}));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        const QByteArray err = second.readAllStandardError();
        QVERIFY2(err.contains("single-supply console's supply is run by another process") &&
                     err.contains(QByteArray::number(f.service.processId())),
                 err.constData());

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        QCOMPARE(f.supply.received().constLast(), QStringLiteral("ENDS"));
    }

    // A voltage rule with "output off" while an endless program runs: the
    // raise is logged, the program stops before the output goes off (no step
    // after "SOUT0"), and the supply stays off. A silent supply then loses
    // its link and finds it again when it answers: logged and recorded.
    void alarmsActOnTheSupplyAndItsLinkIsRecorded()
    {
        SingleServiceFixture f;
        QVERIFY(f.prepare({MakeStep(5, 1, 0, 1, true), MakeStep(4, 0.5f, 0, 1, true)}));
        {
            OpenStoreResult opened = OpenStore(f.dir.path(), QLatin1String(DefaultStorePassword));
            QVERIFY(opened.store);
            QVERIFY(ReplaceStoredRules(opened.store->db(), {MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 3,
                                                                     1, AlarmAction::OutputOff, true)}));
        }
        QVERIFY2(f.start(f.arguments({QStringLiteral("--run-steps"), QStringLiteral("--cycles=0")})), f.log.constData());
        QVERIFY(f.log.contains("alarms: 1 rules (1 enabled)"));
        QVERIFY2(f.waitForLog("single: alarm over-v (voltage_high) raised", 15000), f.log.constData());
        QVERIFY2(f.waitForLog("by the alarm over-v", 5000), f.log.constData());
        QVERIFY(QTest::qWaitFor([&] { return !f.supply.model().outputOn(); }, 5000));
        const QStringList lines = WithoutPolls(f.supply.received());
        const qsizetype off = lines.lastIndexOf(QStringLiteral("SOUT0"));
        QVERIFY2(off >= 0, qPrintable(lines.join(u' ')));
        const qsizetype seen = f.supply.received().size();
        QVERIFY(QTest::qWaitFor([&] { return f.supply.received().mid(seen).count(QStringLiteral("GETD")) >= 3; }, 5000));
        QCOMPARE(WithoutPolls(f.supply.received()).mid(off), QStringList{QStringLiteral("SOUT0")});
        QVERIFY(!f.supply.model().outputOn());

        f.supply.faults().silent = true;
        QVERIFY2(f.waitForLog("single: no reply since", 15000), f.log.constData());
        f.supply.faults().silent = false;
        QVERIFY2(f.waitForLog("single: replies again", 15000), f.log.constData());

        f.signal(SIGTERM);
        QVERIFY(f.waitForEnd());
        QCOMPARE(f.service.exitCode(), 0);
        const QStringList events = RecordedEvents(f.recordings());
        const QStringList link = events.filter(QRegularExpression(QStringLiteral("^(link_lost|link_found|alarm_active) ")));
        QVERIFY2(link.size() == 3 && link[0].startsWith(QLatin1String("alarm_active")) &&
                     link[1].startsWith(QLatin1String("link_lost")) && link[2].startsWith(QLatin1String("link_found")),
                 qPrintable(events.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestBenchdSingle)
#include "test_benchd_single.moc"
