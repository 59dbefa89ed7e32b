// The consoles' readings reach the recording, value for value as the
// consoles read them, and krn-record exports them: both consoles against
// the in-process simulated supplies.
#include <QProcess>

#include "record/record_reader.h"
#include "record/recorder.h"
#include "record_fixture.h"
#include "tests/multi/multi_fixture.h"
#include "tests/single/console_fixture.h"

namespace {

struct Shown {
    bool ok;
    qint64 mv, ma;
    bool operator==(const Shown&) const = default;
};

QList<RecordedReading> recorded(const QString& folder, const QString& supply)
{
    QList<RecordedReading> out;
    RecordReader(folder).readings({supply}, 0, std::numeric_limits<qint64>::max() / 4, [&](const RecordedReading& r) {
        out.append(r);
        return true;
    });
    return out;
}

QList<Shown> shownOf(const QList<RecordedReading>& rows)
{
    QList<Shown> out;
    for (const RecordedReading& r : rows)
        out.append({r.ok, r.mv, r.ma});
    return out;
}

// Readings in the recording whose supply and values the recorder saw
// arrive, in that order, with events between them.
struct RecordingOnHub {
    QTemporaryDir dir;
    BenchEvents hub;
    Recorder recorder{{dir.filePath(QStringLiteral("recordings")), QStringLiteral("test-bench"), {}}};
    RecordingOnHub() { recorder.attach(&hub); }
    QString folder() const { return recorder.settings().folder; }
};

} // namespace

class TestRecordConsoles : public QObject {
    Q_OBJECT
private slots:
    // Every poll tick of the single console is one reading: the values
    // its readout took (which the live log samples), and a tick whose
    // polls both went unanswered as no_reply.
    void singleConsoleTicks()
    {
        RecordingOnHub rec;
        QList<Shown> ticks;
        {
            SupplyConsoleFixture f;
            f.shared.events = &rec.hub;
            f.supply.model().setPresetVolts(0, 4.2f);
            // Listening from before the console's first tick: loading runs
            // no tick before the event loop does.
            QVERIFY(f.supply.listen() && f.openStore(f.supply.port()));
            f.startConsole();
            connect(f.console, &MainFrm::tickDone, f.console, [&f] { f.tickEnds.append(int(f.supply.received().size())); });
            SupplySession& session = f.console->session();
            connect(&session, &SupplySession::readoutChanged, &session, [&](const ReadoutAction& a) {
                // A redraw is a valid reading; anything else a failed poll.
                if (a.redraw)
                    ticks.append({true, qint64(std::llround(ReadoutVoltageText(session.readout()).toDouble() * 1000)),
                                  qint64(std::llround(ReadoutCurrentText(session.readout()).toDouble() * 1000))});
                else
                    ticks.append({false, 0, 0});
            });
            QVERIFY(f.waitTicks(4));
            f.supply.model().setPresetVolts(0, 7.35f);
            f.supply.model().setLoadOhms(20);
            QVERIFY(f.waitTicks(4));
            ReplyDropper dropper(f.supply);
            dropper.drop(QStringLiteral("GETD"), 2); // the poll and its resend
            QTRY_COMPARE_WITH_TIMEOUT(dropper.pending(), 0, 5000);
            QVERIFY(f.waitTicks(3));
            disconnect(&session, &SupplySession::readoutChanged, &session, nullptr);
            QVERIFY(f.closeConsole(8000));
        }
        rec.recorder.flushNow();
        const QList<RecordedReading> rows = recorded(rec.folder(), SingleSupplyName());
        QVERIFY(ticks.size() >= 11);
        QVERIFY(ticks.contains(Shown{false, 0, 0}));
        QCOMPARE(ticks.last().mv, 7350);
        QCOMPARE(shownOf(rows), ticks);

        // The events of the console's life are there too.
        QStringList names;
        RecordReader(rec.folder()).events({}, 0, std::numeric_limits<qint64>::max() / 4, [&](const RecordedEvent& e) {
            names << e.name;
            return true;
        });
        QCOMPARE(names.first(), QStringLiteral("console_open"));
        QVERIFY(names.contains(QStringLiteral("identified")));
        QCOMPARE(names.last(), QStringLiteral("console_close"));

        // krn-record exports the same values.
        QProcess tool;
        tool.start(QStringLiteral(KRN_RECORD_TOOL), {QStringLiteral("export"), rec.folder(), QStringLiteral("--supply"),
                                                      QStringLiteral("single")});
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        const QList<QByteArray> lines = tool.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), rows.size() + 1);
        QCOMPARE(lines[0], QByteArray("time,supply,voltage_V,current_A,power_W,status"));
        QVERIFY(lines.last().contains(",single,7.35,"));
        QVERIFY(lines.last().endsWith(",ok"));
    }

    // Each slot of each pass is one reading, the value the slot's log
    // took; a slot whose supply never answers is recorded as no_reply.
    void multiConsolePasses()
    {
        RecordingOnHub rec;
        std::vector<QList<MultiSample>> logs(3);
        {
            MultiFixture f;
            f.shared.events = &rec.hub;
            QVERIFY(f.open(2));
            // Slot 2 is connected, but nothing listens on its port.
            QVERIFY(f.setRow(2, QStringLiteral("127.0.0.1"), 9, true, true));
            QVERIFY(f.start());
            QVERIFY(f.pass());
            f.supplies[1]->model().setPresetVolts(0, 9.99f);
            QVERIFY(f.pass());
            f.console->session().TimerGETD().stop();
            QTRY_VERIFY_WITH_TIMEOUT(!f.console->session().passRunning(), 8000);
            for (int s = 0; s < 3; ++s)
                for (int i = 0; i < 8 && f.slot(s).Samples[i].voltage != LogEndMarker; ++i)
                    logs[size_t(s)].prepend(f.slot(s).Samples[i]);
            QVERIFY(f.closeConsole());
        }
        rec.recorder.flushNow();
        for (int s = 0; s < 3; ++s) {
            const QList<RecordedReading> rows = recorded(rec.folder(), SlotSupplyName(s));
            QList<Shown> expected;
            for (const MultiSample& m : logs[size_t(s)])
                expected.append(m.voltage == LogNoReading ? Shown{false, 0, 0}
                                                          : Shown{true, qint64(std::llround(m.voltage * 1000.0)),
                                                                  qint64(std::llround(m.current * 1000.0))});
            QVERIFY(expected.size() >= 3);
            QCOMPARE(shownOf(rows), expected);
        }
        QCOMPARE(recorded(rec.folder(), SlotSupplyName(1)).last().mv, 9990);
        QCOMPARE(recorded(rec.folder(), SlotSupplyName(2)).first().ok, false);

        // Each slot's row keeps the address and location it was recorded with.
        Database db;
        QVERIFY(db.open(RecordReader(rec.folder()).files().value(0), Database::OpenMode::ReadOnly));
        Statement s(db, QStringLiteral("SELECT address, location, bench FROM supplies WHERE name = 'slot-02'"));
        QCOMPARE(s.step(), Statement::Step::Row);
        QCOMPARE(s.column(0).toString(), QStringLiteral("127.0.0.1:9"));
        QCOMPARE(s.column(1).toString(), QStringLiteral("Rack 2"));
        QCOMPARE(s.column(2).toString(), QStringLiteral("test-bench"));
    }
};

QTEST_MAIN(TestRecordConsoles)
#include "test_record_consoles.moc"
