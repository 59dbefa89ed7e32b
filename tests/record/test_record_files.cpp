// The day-file writer and the readers over it, on real SQLite files.
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "record/csv_export.h"
#include "record/record_inspect.h"
#include "record/record_options.h"
#include "record/record_reader.h"
#include "record/record_retention.h"
#include "record/record_schema.h"
#include "record/recorder.h"
#include "record/time_text.h"
#include "record_fixture.h"
#include "store/sql.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QList<RecordedReading> allReadings(const RecordReader& reader, const QStringList& supplies = {},
                                   qint64 from = 0, qint64 to = std::numeric_limits<qint64>::max() / 4)
{
    QList<RecordedReading> out;
    const StoreResult r = reader.readings(supplies, from, to, [&](const RecordedReading& x) {
        out.append(x);
        return true;
    });
    if (!r)
        qWarning() << r.error;
    return out;
}

qint64 scalarIn(const QString& path, const QString& sql)
{
    Database db;
    db.open(path, Database::OpenMode::ReadOnly);
    Statement s(db, sql);
    return s.step() == Statement::Step::Row ? s.columnInt64(0) : -1;
}

// Windows of one tier summed up from readings, the slow way.
QList<TierWindow> windowsFrom(const QList<RecordedReading>& readings, int tier)
{
    QList<TierWindow> out;
    for (const RecordedReading& r : readings) {
        const qint64 start = TierWindowStart(r.time, tier);
        if (out.isEmpty() || out.last().start != start)
            out.append(TierWindow{tier, start});
        if (r.ok)
            out.last().addReply(r.mv, r.ma);
        else
            out.last().addMissed();
    }
    return out;
}

// 20000 readings of the single supply, 0.32 s apart from t0, in a file of
// some hundred pages.
bool writeSteadyReadings(const QString& folder, qint64 t0)
{
    RecordWriter w(folder, QStringLiteral("b"));
    for (int i = 0; i < 20000; ++i)
        w.addReading(Reading(SingleSupplyName(), t0 + i * 320, 5 + (i % 7) / 100.0, 0.5));
    return bool(w.close());
}

} // namespace

class TestRecordFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseBerlinTime(); }

    // Readings on both sides of local midnight land in two day files and
    // come back as one stream, in time order, with every value exact.
    void roundTripAcrossMidnight()
    {
        QTemporaryDir dir;
        const qint64 t0 = BerlinMs(2026, 12, 24, 23, 59, 58);
        {
            RecordWriter w(dir.path(), QStringLiteral("bench-a"));
            w.describe({QStringLiteral("slot-03"), QStringLiteral("10.0.0.3:4001"), QStringLiteral("rack 1"),
                        QStringLiteral("burn-in"), 16, 5});
            w.addEvent({QString(), t0 - 5, QStringLiteral("program_start"), QString()});
            for (int i = 0; i < 8; ++i) {
                w.addReading(Reading(SingleSupplyName(), t0 + i * 500, 12.34, 1.5 + i / 1000.0));
                w.addReading(Reading(SlotSupplyName(3), t0 + i * 500 + 7, 35.99, 2.2, i != 5));
            }
            w.addEvent({SlotSupplyName(3), t0 + 3000, QStringLiteral("output"), QStringLiteral("on=1")});
            QVERIFY(w.flush());
            // A new description after midnight gets its own supplies row;
            // the earlier rows keep the old one.
            w.describe({QStringLiteral("slot-03"), QStringLiteral("10.0.0.9:4001"), QStringLiteral("rack 2"),
                        QString(), 16, 5});
            w.addReading(Reading(SlotSupplyName(3), t0 + 5000, 1, 0.001));
            QVERIFY(w.close());
        }
        const RecordReader reader(dir.path());
        QCOMPARE(reader.files().size(), 2);
        QVERIFY(reader.files()[0].endsWith(QLatin1String("krn-2026-12-24.sqlite")));
        QVERIFY(reader.files()[1].endsWith(QLatin1String("krn-2026-12-25.sqlite")));
        QCOMPARE(reader.supplyNames(), (QStringList{QStringLiteral("single"), QStringLiteral("slot-03")}));

        const QList<RecordedReading> all = allReadings(reader);
        QCOMPARE(all.size(), 17);
        for (int i = 1; i < all.size(); ++i)
            QVERIFY(all[i - 1].time <= all[i].time);
        QCOMPARE(all[0].supply, QStringLiteral("single"));
        QCOMPARE(all[0].mv, 12340);
        QCOMPARE(all[0].ma, 1500);
        QCOMPARE(all[1].mv, 35990);
        const QList<RecordedReading> slot = allReadings(reader, {QStringLiteral("3")});
        QCOMPARE(slot.size(), 9);
        QVERIFY(!slot[5].ok);
        QCOMPARE(slot.last().mv, 1000);
        QCOMPARE(slot.last().ma, 1);
        // A range inside the second file only.
        QCOMPARE(allReadings(reader, {}, t0 + 2000, t0 + 3500).size(), 7);

        QList<RecordedEvent> events;
        QVERIFY(reader.events({QStringLiteral("slot-03")}, 0, t0 + 10000, [&](const RecordedEvent& e) {
            events.append(e);
            return true;
        }));
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].name, QStringLiteral("program_start"));
        QVERIFY(events[0].supply.isEmpty());
        QCOMPARE(events[1].detail, QStringLiteral("on=1"));

        const QString second = reader.files()[1];
        QCOMPARE(scalarIn(second, QStringLiteral("SELECT COUNT(*) FROM supplies WHERE name = 'slot-03'")), 2);
        QCOMPARE(scalarIn(second, QStringLiteral("SELECT COUNT(*) FROM supplies WHERE location = 'rack 1'"
                                                 " AND address = '10.0.0.3:4001' AND bench = 'bench-a'")), 1);
        QCOMPARE(scalarIn(second, QStringLiteral("SELECT utc_offset_s FROM clock")), 3600);
        QCOMPARE(scalarIn(second, QStringLiteral("SELECT COUNT(*) FROM reading_values WHERE status = 'no_reply'")), 1);
        // A closed day is one plain file.
        QVERIFY(!QFile::exists(reader.files()[0] + QStringLiteral("-wal")));
        QCOMPARE(CheckRecording(dir.path()).damaged, false);
    }

    // A reader streams from the file being written: the writer goes on
    // committing while the reader is in the middle of its rows, the reader
    // sees the rows committed when it began, and the next read the rest.
    void readWhileWriting()
    {
        QTemporaryDir dir;
        const qint64 t0 = BerlinMs(2026, 5, 5, 5, 5, 5);
        RecordWriter w(dir.path(), QStringLiteral("b"));
        for (int i = 0; i < 1000; ++i)
            w.addReading(Reading(SingleSupplyName(), t0 + i * 100, 3, 0.3));
        QVERIFY(w.flush());
        const RecordReader reader(dir.path());
        int seen = 0;
        bool flushedMeanwhile = false;
        QVERIFY(reader.readings({}, 0, t0 + 10'000'000, [&](const RecordedReading&) {
            if (++seen == 10) {
                for (int i = 1000; i < 1500; ++i)
                    w.addReading(Reading(SingleSupplyName(), t0 + i * 100, 4, 0.4));
                flushedMeanwhile = bool(w.flush());
            }
            return true;
        }));
        QVERIFY(flushedMeanwhile);
        QCOMPARE(seen, 1000);
        QCOMPARE(allReadings(reader).size(), 1500);
        QVERIFY(QFile::exists(reader.files().value(0) + QStringLiteral("-wal"))); // still the open day
    }

    // The tiers, kept as rows arrive in many small flushes and across a
    // restart of the writer, equal what the readings sum up to.
    void tiersMatchReadings()
    {
        QTemporaryDir dir;
        QRandomGenerator rng(7);
        const qint64 t0 = BerlinMs(2026, 6, 1, 10, 0, 3);
        qint64 t = t0;
        for (int run = 0; run < 3; ++run) {
            RecordWriter w(dir.path(), QStringLiteral("b"));
            for (int batch = 0; batch < 40; ++batch) {
                for (int i = 0; i < 25; ++i) {
                    t += 200 + rng.bounded(900);
                    const bool ok = rng.bounded(10) != 0;
                    w.addReading(Reading(SlotSupplyName(int(rng.bounded(3))), t, rng.bounded(3600) / 100.0,
                                         rng.bounded(2200) / 1000.0, ok));
                }
                QVERIFY(w.flush());
            }
        }
        const RecordReader reader(dir.path());
        for (int slot = 0; slot < 3; ++slot) {
            const QList<RecordedReading> rows = allReadings(reader, {SlotSupplyName(slot)});
            QVERIFY(rows.size() > 500);
            for (int tier : TierSeconds) {
                QList<TierWindow> kept;
                QVERIFY(reader.tiers(SlotSupplyName(slot), tier, t0 - 600000, t, kept));
                QCOMPARE(kept, windowsFrom(rows, tier));
            }
        }
        const RecordingCheck check = CheckRecording(dir.path());
        QVERIFY2(!check.damaged, qPrintable(check.lines.join('\n')));
    }

    // A changed tier row and a damaged page are both found.
    void checkFindsDamage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("tier row") << "tier";
        QTest::newRow("page bytes") << "bytes";
    }
    void checkFindsDamage()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        QVERIFY(writeSteadyReadings(dir.path(), BerlinMs(2026, 3, 3, 12, 0, 0)));
        const QString file = DayFilesIn(dir.path()).value(0);
        QVERIFY(!CheckRecording(dir.path()).damaged);
        if (damage == QLatin1String("tier")) {
            Database db;
            QVERIFY(db.open(file, Database::OpenMode::ExistingOnly));
            QVERIFY(db.exec(QStringLiteral("UPDATE tiers SET mv_max = mv_max + 10 WHERE tier = 60"
                                           " AND start = (SELECT MIN(start) FROM tiers WHERE tier = 60)")));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(f.size() / 2);
            f.write(QByteArray(4096, '\x5a'));
        }
        const RecordingCheck check = CheckRecording(dir.path());
        QVERIFY(check.damaged);
    }

    // A folder that cannot be made: the recorder names it and the reason,
    // keeps what comes in, and writes it all once the folder can be made.
    void unwritableFolderResumes()
    {
        BlockedRecording b;
        QVERIFY(b.blocked);
        const QString& folder = b.folder;
        Recorder& recorder = b.recorder;
        BenchEvents& hub = b.hub;
        QSignalSpy problems(&recorder, &Recorder::problemChanged);
        const qint64 t0 = BenchNowMs();
        for (int i = 0; i < 10; ++i)
            hub.reportReading(Reading(SingleSupplyName(), t0 + i, 1, 1));
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.problem().isEmpty(), 5000);
        QVERIFY2(recorder.problem().contains(folder), qPrintable(recorder.problem()));
        QVERIFY(recorder.problem().contains(QStringLiteral("cannot create the folder")));
        QVERIFY(b.unblock());
        hub.reportReading(Reading(SingleSupplyName(), t0 + 10, 1, 1));
        QTRY_VERIFY_WITH_TIMEOUT(recorder.problem().isEmpty(), 12000);
        QCOMPARE(problems.size(), 2);
        QCOMPARE(allReadings(RecordReader(folder)).size(), 11);
    }

    // The day file removed (the folder with it) or replaced while open: the
    // writer notices at its next flush, says so, and the rows from then on
    // go to the file at the path, after an event saying why it starts
    // there. Nothing written after the change is lost.
    void fileGoneOrReplaced_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("readingsAfter"); // in the file at the path
        QTest::newRow("folder removed") << "rm" << 10;
        QTest::newRow("file moved over it") << "mv" << 13; // the other file's 3 and the 10 new
    }
    void fileGoneOrReplaced()
    {
        QFETCH(QString, change);
        QFETCH(int, readingsAfter);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("rec"));
        const qint64 t0 = BerlinMs(2026, 5, 5, 10, 0, 0);
        RecordWriter w(folder, QStringLiteral("b"));
        for (int i = 0; i < 10; ++i)
            w.addReading(Reading(SingleSupplyName(), t0 + i * 1000, 1, 1));
        QVERIFY(w.flush());
        const QString path = w.openFilePath();
        QVERIFY(QFile::exists(path));
        if (change == QLatin1String("rm")) {
            QVERIFY(QDir(folder).removeRecursively());
        } else {
            QTemporaryDir otherDir;
            {
                RecordWriter other(otherDir.path(), QStringLiteral("b"));
                for (int i = 0; i < 3; ++i)
                    other.addReading(Reading(SlotSupplyName(2), t0 + i * 1000, 2, 2));
                QVERIFY(other.close());
            }
            QVERIFY(::rename(QFile::encodeName(otherDir.filePath(DayFileName(LocalDayOf(t0)))).constData(),
                             QFile::encodeName(path).constData()) == 0);
        }
        QVERIFY(w.takeNotices().isEmpty()); // nothing is known before the next flush
        for (int i = 10; i < 20; ++i)
            w.addReading(Reading(SingleSupplyName(), t0 + i * 1000, 1, 1));
        QVERIFY(w.flush());
        const QStringList notices = w.takeNotices();
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices[0].contains(path) && notices[0].contains(QStringLiteral("removed or replaced")),
                 qPrintable(notices[0]));
        QCOMPARE(w.openFilePath(), path);
        QCOMPARE(allReadings(RecordReader(folder)).size(), readingsAfter);
        QCOMPARE(allReadings(RecordReader(folder), {SingleSupplyName()}, t0 + 10000).size(), 10);
        QList<RecordedEvent> events;
        QVERIFY(RecordReader(folder).events({}, t0, t0 + 60000, [&](const RecordedEvent& e) {
            events.append(e);
            return true;
        }));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].name, QStringLiteral("recording_restarted"));
        QCOMPARE(events[0].time, t0 + 10000);
        // Later flushes write on without another notice.
        w.addReading(Reading(SingleSupplyName(), t0 + 30000, 1, 1));
        QVERIFY(w.flush());
        QVERIFY(w.takeNotices().isEmpty());
        QVERIFY(w.close());
        QVERIFY(!CheckRecording(folder).damaged);
    }

    // A day file found damaged when the recording starts again: it is kept
    // under a name no reader takes for a day file, a new file takes the
    // readings, and the notice names both.
    void damagedFileSetAside_data()
    {
        QTest::addColumn<qint64>("offset"); // where the garbage goes; -1: the middle
        QTest::newRow("garbage in the middle") << qint64(-1);
        QTest::newRow("garbage over the header") << qint64(0);
    }
    void damagedFileSetAside()
    {
        QFETCH(qint64, offset);
        QTemporaryDir dir;
        const qint64 t0 = BerlinMs(2026, 6, 6, 9, 0, 0);
        QVERIFY(writeSteadyReadings(dir.path(), t0));
        const QString path = DayFilesIn(dir.path()).value(0);
        QByteArray damaged;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(offset < 0 ? f.size() / 2 : offset);
            f.write(QByteArray(8192, '\x5a'));
            f.close();
            QVERIFY(f.open(QIODevice::ReadOnly));
            damaged = f.readAll();
        }
        QVERIFY(CheckRecording(dir.path()).damaged);

        const qint64 t1 = t0 + 20000 * 320;
        BenchEvents hub;
        Recorder recorder({dir.path(), QStringLiteral("b"), {}});
        recorder.attach(&hub);
        QSignalSpy notices(&recorder, &Recorder::notice);
        for (int i = 0; i < 50; ++i)
            hub.reportReading(Reading(SingleSupplyName(), t1 + i * 320, 7, 0.25));
        recorder.flushNow();
        QCOMPARE(recorder.problem(), QString());
        QCOMPARE(recorder.writer().pendingCount(), 0);
        QCOMPARE(notices.size(), 1);
        const QString notice = notices[0][0].toString();
        QVERIFY2(notice.contains(path) && notice.contains(QStringLiteral("is damaged")), qPrintable(notice));
        QVERIFY(recorder.stop().isEmpty());

        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("krn-*.damaged-*.sqlite")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept[0].startsWith(QFileInfo(path).completeBaseName() + QStringLiteral(".damaged-")));
        QVERIFY(notice.contains(kept[0]));
        QFile aside(dir.filePath(kept[0]));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), damaged); // kept as it was found
        QCOMPARE(DayFilesIn(dir.path()), QStringList{path});
        QCOMPARE(allReadings(RecordReader(dir.path())).size(), 50);
        QVERIFY(!CheckRecording(dir.path()).damaged);
    }

    // Shut down while nothing can be written: stop() says how many readings
    // and events are lost, and why; with everything written it says nothing.
    void stopCountsWhatIsLost()
    {
        BlockedRecording b;
        QVERIFY(b.blocked);
        const qint64 t0 = BenchNowMs();
        for (int i = 0; i < 7; ++i)
            b.hub.reportReading(Reading(SingleSupplyName(), t0 + i, 1, 1));
        b.hub.reportEvent(SingleSupplyName(), QStringLiteral("output"), QStringLiteral("on=1"));
        const QString lost = b.recorder.stop();
        QVERIFY2(lost.startsWith(QStringLiteral("7 reading(s) and 1 event(s) could not be written to ")), qPrintable(lost));
        QVERIFY(lost.contains(b.folder) && lost.contains(QStringLiteral("cannot create the folder")));

        QTemporaryDir dir;
        BenchEvents hub;
        Recorder fine({dir.path(), QStringLiteral("b"), {}});
        fine.attach(&hub);
        hub.reportReading(Reading(SingleSupplyName(), t0, 1, 1));
        QCOMPARE(fine.stop(), QString());
        QCOMPARE(allReadings(RecordReader(dir.path())).size(), 1);
    }

    // What cannot wait any longer is dropped oldest first, and the gap is
    // on record as an event.
    void pendingLimitLeavesAGap()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("r"));
        QVERIFY(QFile(folder).open(QIODevice::WriteOnly)); // no folder can be made yet
        RecordWriter w(folder, QStringLiteral("b"));
        w.setPendingLimit(5);
        const qint64 t0 = BerlinMs(2026, 4, 4, 4, 4, 4);
        for (int i = 0; i < 8; ++i)
            w.addReading(Reading(SingleSupplyName(), t0 + i, i, 0));
        QVERIFY(!w.flush());
        QCOMPARE(w.pendingCount(), 5);
        w.addReading(Reading(SingleSupplyName(), t0 + 8, 8, 0)); // and one more goes
        QVERIFY(!w.flush());
        QCOMPARE(w.pendingCount(), 5);
        QVERIFY(QFile::remove(folder));
        QVERIFY(w.close());
        const QList<RecordedReading> rows = allReadings(RecordReader(folder));
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.first().mv, 4000); // readings 0..3 went
        QList<RecordedEvent> events;
        QVERIFY(RecordReader(folder).events({}, 0, t0 + 100, [&](const RecordedEvent& e) {
            events.append(e);
            return true;
        }));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0].name, QStringLiteral("recording_gap"));
        QCOMPARE(events[0].detail, QStringLiteral("dropped=4"));
        QCOMPARE(w.droppedCount(), 4);
    }

    // Oldest files go first, by age or by size, and never the open one.
    void retention_data()
    {
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("openIndex");
        QTest::addColumn<QStringList>("left");
        const QStringList all = {"krn-2026-12-20.sqlite", "krn-2026-12-21.sqlite", "krn-2026-12-22.sqlite",
                                 "krn-2026-12-23.sqlite"};
        QTest::newRow("no limit") << 0 << qint64(0) << 3 << all;
        QTest::newRow("two days") << 2 << qint64(0) << 3 << all.mid(2);
        QTest::newRow("size") << 0 << qint64(2500) << 3 << all.mid(2);
        QTest::newRow("open file kept") << 1 << qint64(0) << 0 << QStringList{all[0], all[3]};
        QTest::newRow("size, open oldest") << 0 << qint64(2500) << 0 << QStringList{all[0], all[3]};
    }
    void retention()
    {
        QFETCH(int, keepDays);
        QFETCH(qint64, maxBytes);
        QFETCH(int, openIndex);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        for (int d = 20; d <= 23; ++d) {
            QFile f(dir.filePath(DayFileName(QDate(2026, 12, d))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(1000, 'x'));
        }
        QFile other(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        const QString open = dir.filePath(DayFileName(QDate(2026, 12, 20 + openIndex)));
        ApplyRetention(dir.path(), {keepDays, maxBytes}, open, QDate(2026, 12, 23));
        QStringList names;
        for (const QString& f : DayFilesIn(dir.path()))
            names << QFileInfo(f).fileName();
        QCOMPARE(names, left);
        QVERIFY(other.exists());
    }

    // The exporter's lines: header, local time with milliseconds and
    // offset, exact decimals, empty values without a reply.
    void exportLines()
    {
        QTemporaryDir dir;
        const qint64 t0 = BerlinMs(2026, 7, 1, 9, 30, 0, 120);
        {
            RecordWriter w(dir.path(), QStringLiteral("b"));
            w.addReading(Reading(SingleSupplyName(), t0, 12.34, 1.5));
            w.addReading(Reading(SlotSupplyName(7), t0 + 1, 0, 0));
            w.addReading(Reading(SlotSupplyName(7), t0 + 4000, 0, 0, false));
            w.addEvent({SlotSupplyName(7), t0 + 2, QStringLiteral("setpoint"), QStringLiteral("volts=5, amps=1")});
            w.addEvent({QString(), t0 + 3, QStringLiteral("program_stop"), QString()});
            QVERIFY(w.close());
        }
        const RecordReader reader(dir.path());
        auto run = [&](ExportRequest request) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            request.from = t0 - 1000;
            request.to = t0 + 10000;
            const StoreResult r = ExportCsv(reader, request, out);
            return r ? QString::fromUtf8(out.data()) : r.error;
        };
        QCOMPARE(run({}), QStringLiteral("time,supply,voltage_V,current_A,power_W,status\n"
                                         "2026-07-01T09:30:00.120+02:00,single,12.34,1.5,18.51,ok\n"
                                         "2026-07-01T09:30:00.121+02:00,slot-07,0,0,0,ok\n"
                                         "2026-07-01T09:30:04.120+02:00,slot-07,,,,no_reply\n"));
        QCOMPARE(run({0, 0, {QStringLiteral("single")}}).count('\n'), 2);
        QCOMPARE(run({0, 0, {QStringLiteral("slot-7")}, true}),
                 QStringLiteral("time,supply,event,detail\n"
                                "2026-07-01T09:30:00.122+02:00,slot-07,setpoint,\"volts=5, amps=1\"\n"
                                "2026-07-01T09:30:00.123+02:00,,program_stop,\n"));
    }

    // Start-up settings: an option beats its environment variable, the
    // folder defaults to recordings/ beside the store.
    void options_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env"); // NAME=value
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<bool>("error");
        QTest::newRow("defaults") << QStringList{} << QStringList{} << true << "/store/recordings" << 0 << qint64(0) << false;
        QTest::newRow("option") << QStringList{"--record-dir", "/r"} << QStringList{"KRN_RECORD_DIR=/e"} << true << "/r" << 0
                                << qint64(0) << false;
        QTest::newRow("option with =") << QStringList{"--record-dir=/r2"} << QStringList{} << true << "/r2" << 0 << qint64(0)
                                       << false;
        QTest::newRow("environment") << QStringList{} << QStringList{"KRN_RECORD_DIR=/e"} << true << "/e" << 0 << qint64(0)
                                     << false;
        QTest::newRow("off") << QStringList{"--no-record"} << QStringList{} << false << "/store/recordings" << 0 << qint64(0)
                             << false;
        QTest::newRow("off by environment") << QStringList{} << QStringList{"KRN_RECORD=0"} << false << "/store/recordings"
                                            << 0 << qint64(0) << false;
        QTest::newRow("retention") << QStringList{"--record-keep-days", "30", "--record-max-gb", "1.5"} << QStringList{}
                                   << true << "/store/recordings" << 30 << qint64(1'500'000'000) << false;
        QTest::newRow("bad days") << QStringList{"--record-keep-days", "x"} << QStringList{} << true << "/store/recordings"
                                  << 0 << qint64(0) << true;
        QTest::newRow("not postgresql") << QStringList{"--record-url", "mysql://h/db"} << QStringList{} << true
                                        << "/store/recordings" << 0 << qint64(0) << true;
    }
    void options()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(bool, enabled);
        QFETCH(QString, folder);
        QFETCH(int, keepDays);
        QFETCH(qint64, maxBytes);
        QFETCH(bool, error);
        QProcessEnvironment e;
        for (const QString& kv : env)
            e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        const RecordOptions o = ReadRecordOptions(QStringList{QStringLiteral("krn-control")} + args, e, QStringLiteral("/store"));
        QCOMPARE(o.enabled, enabled);
        QCOMPARE(o.folder, folder);
        QCOMPARE(o.retention.keepDays, keepDays);
        QCOMPARE(o.retention.maxBytes, maxBytes);
        QCOMPARE(!o.error.isEmpty(), error);
        QVERIFY(!o.bench.isEmpty()); // the host name by default
    }

    void timeArguments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -1: refused
        const qint64 now = BerlinMs(2026, 12, 25, 12, 0, 0);
        QTest::newRow("relative hours") << "-2h" << now - 7200000;
        QTest::newRow("relative minutes") << "-90m" << now - 5400000;
        QTest::newRow("relative days") << "-1d" << now - 86400000;
        QTest::newRow("now") << "now" << now;
        QTest::newRow("local") << "2026-12-25T08:00" << BerlinMs(2026, 12, 25, 8, 0, 0);
        QTest::newRow("offset") << "2026-12-25T08:00:00.250+00:00" << BerlinMs(2026, 12, 25, 9, 0, 0, 250);
        QTest::newRow("utc") << "2026-12-25T08:00:00Z" << BerlinMs(2026, 12, 25, 9, 0, 0);
        QTest::newRow("date") << "2026-12-25" << BerlinMs(2026, 12, 25, 0, 0, 0);
        QTest::newRow("no unit") << "-2" << qint64(-1);
        QTest::newRow("too far back") << "-99999999999999999999h" << qint64(-1);
        QTest::newRow("word") << "yesterday" << qint64(-1);
        QTest::newRow("bad date") << "2026-13-40" << qint64(-1);
    }
    void timeArguments()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        const std::optional<qint64> t = ParseTimeArgument(text, BerlinMs(2026, 12, 25, 12, 0, 0));
        QCOMPARE(t.value_or(-1), expected);
    }

    void localTimeText_data()
    {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("winter") << BerlinMs(2026, 1, 2, 3, 4, 5, 6) << "2026-01-02T03:04:05.006+01:00";
        QTest::newRow("summer") << BerlinMs(2026, 8, 31, 23, 59, 59, 999) << "2026-08-31T23:59:59.999+02:00";
        QTest::newRow("leap day") << BerlinMs(2028, 2, 29, 12, 0, 0) << "2028-02-29T12:00:00.000+01:00";
        // The hour after the clocks go back comes twice; the offset tells.
        QTest::newRow("first 02:30") << BerlinMs(2026, 10, 25, 0, 30, 0) + 2 * 3600000 << "2026-10-25T02:30:00.000+02:00";
        QTest::newRow("second 02:30") << BerlinMs(2026, 10, 25, 0, 30, 0) + 3 * 3600000 << "2026-10-25T02:30:00.000+01:00";
    }
    void localTimeText()
    {
        QFETCH(qint64, time);
        QFETCH(QString, text);
        LocalTimeText formatter;
        QCOMPARE(formatter.format(time - 3600000 * 5), formatter.format(time - 3600000 * 5)); // warm the cache
        QCOMPARE(formatter.format(time), text);
    }
};

QTEST_GUILESS_MAIN(TestRecordFiles)
#include "test_record_files.moc"
