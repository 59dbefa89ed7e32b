// krn-record run as the program it is, on a folder the writer filled.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "record/record_schema.h"
#include "record/time_text.h"
#include "record_fixture.h"
#include "store/sql.h"

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out, err;
};

Run krnRecord(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KRN_RECORD_TOOL), args);
    Run r;
    if (!p.waitForFinished(30000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestRecordTool : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    qint64 now = 0;

private slots:
    // The last two hours of two supplies, one reading a second, with a
    // ten-minute gap in slot 4 and a few events.
    void initTestCase()
    {
        UseBerlinTime();
        now = BenchNowMs() / 1000 * 1000;
        RecordWriter w(dir.path(), QStringLiteral("tool"));
        w.describe({SlotSupplyName(4), QStringLiteral("10.0.0.4:4001"), QStringLiteral("shelf"), QStringLiteral("soak"), 36, 2.2});
        for (qint64 t = now - 2 * 3600 * 1000; t < now; t += 1000) {
            w.addReading(Reading(SingleSupplyName(), t, 5, 0.1));
            if (t < now - 3600 * 1000 || t > now - 3000 * 1000)
                w.addReading(Reading(SlotSupplyName(4), t + 1, 30.5, 2.0, (t / 1000) % 100 != 0));
        }
        w.addEvent({SlotSupplyName(4), now - 1000, QStringLiteral("output"), QStringLiteral("on=0")});
        QVERIFY(w.close());
    }

    void info()
    {
        const Run r = krnRecord({QStringLiteral("info"), dir.path()});
        QCOMPARE(r.exitCode, 0);
        const QString text = QString::fromLocal8Bit(r.out);
        QVERIFY2(text.contains(QStringLiteral("supply slot-04  address 10.0.0.4:4001  location shelf  description soak")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("readings 7200 (no reply 0)")));
        QVERIFY(text.contains(QStringLiteral("gaps 1")));
        QVERIFY(text.contains(QStringLiteral("krn-")));
    }

    // Exports: the range, the supplies asked for, the events, to a file;
    // no progress line when stderr is not a terminal.
    void exports_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("lines"); // with the header
        QTest::addColumn<QString>("header");
        const QString readings = QStringLiteral("time,supply,voltage_V,current_A,power_W,status");
        auto iso = [this](qint64 before) {
            return QDateTime::fromMSecsSinceEpoch(now - before, QTimeZone("UTC")).toString(Qt::ISODateWithMs);
        };
        QTest::newRow("all of one supply") << QStringList{"--from", "-3h", "--supply", "single"} << 7201 << readings;
        QTest::newRow("ten minutes") << QStringList{"--from", iso(600000), "--to", iso(1), "--supply", "single"} << 601
                                     << readings;
        QTest::newRow("slot by number") << QStringList{"--from", iso(1800000), "--to", iso(1200001), "--supply", "4"}
                                        << 601 << readings;
        QTest::newRow("both supplies") << QStringList{"--from", iso(600000), "--to", iso(1), "--supply", "slot-04",
                                                      "--supply", "single"}
                                       << 1201 << readings;
        QTest::newRow("events") << QStringList{"--events"} << 2 << QStringLiteral("time,supply,event,detail");
    }
    void exports()
    {
        QFETCH(QStringList, args);
        QFETCH(int, lines);
        QFETCH(QString, header);
        QTemporaryDir outDir; // not the recording folder: that is refused
        const QString file = outDir.filePath(QStringLiteral("out.csv"));
        const Run r = krnRecord(QStringList{QStringLiteral("export"), dir.path()} + args + QStringList{QStringLiteral("-o"), file});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> rows = f.readAll().split('\n');
        QCOMPARE(rows.last(), QByteArray()); // ends with a line end
        QCOMPARE(int(rows.size()) - 1, lines);
        QCOMPARE(QString::fromLatin1(rows[0]), header);
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no command") << QStringList{} << 2;
        QTest::newRow("bad time") << QStringList{"export", "DIR", "--from", "yesterday"} << 2;
        QTest::newRow("unknown option") << QStringList{"export", "DIR", "--format", "xls"} << 2;
        QTest::newRow("empty folder") << QStringList{"export", "EMPTY"} << 1;
        QTest::newRow("info of a missing folder") << QStringList{"info", "MISSING"} << 1;
        QTest::newRow("check of a missing folder") << QStringList{"check", "MISSING"} << 1;
        QTest::newRow("export of a missing folder") << QStringList{"export", "MISSING"} << 1;
        QTest::newRow("from after to") << QStringList{"export", "DIR", "--from", "-1h", "--to", "-2h"} << 2;
        QTest::newRow("from at to") << QStringList{"export", "DIR", "--from", "-1h", "--to", "-1h"} << 2;
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QTemporaryDir empty;
        args.replaceInStrings(QStringLiteral("EMPTY"), empty.path());
        args.replaceInStrings(QStringLiteral("MISSING"), empty.filePath(QStringLiteral("not-there")));
        args.replaceInStrings(QStringLiteral("DIR"), dir.path());
        QCOMPARE(krnRecord(args).exitCode, exitCode);
    }

    // Day-by-day exports meet without repeating the reading at the
    // boundary: --to is exclusive, and two halves add up to the whole.
    void halfOpenRanges()
    {
        const qint64 start = now - 3600 * 1000, middle = now - 1800 * 1000, end = now - 600 * 1000;
        auto rowsOf = [this](qint64 from, qint64 to) {
            auto iso = [](qint64 t) { return QDateTime::fromMSecsSinceEpoch(t, QTimeZone("UTC")).toString(Qt::ISODateWithMs); };
            const Run r = krnRecord({QStringLiteral("export"), dir.path(), QStringLiteral("--from"), iso(from),
                                     QStringLiteral("--to"), iso(to), QStringLiteral("--supply"), QStringLiteral("single")});
            QList<QByteArray> rows = r.out.split('\n');
            rows.removeFirst(); // header
            rows.removeLast();  // after the last line end
            return rows;
        };
        const QList<QByteArray> first = rowsOf(start, middle), second = rowsOf(middle, end), whole = rowsOf(start, end);
        QCOMPARE(first.size(), 1800); // a reading each second, the one at `middle` not among them
        QCOMPARE(first + second, whole);
        QVERIFY(second.first().startsWith(LocalTimeText().format(middle).toLatin1()));
    }

    // An unknown supply is refused with the supplies recorded named, and
    // an output inside the recording folder is refused before anything is
    // written, so a day file is never replaced by its own export.
    void refusedWithReason_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown supply") << QStringList{"--supply", "slot-07"}
                                        << QStringLiteral("no supply slot-07 in DIR; recorded: single, slot-04");
        QTest::newRow("onto a day file") << QStringList{"-o", "DAYFILE"} << QStringLiteral("is inside the recording folder");
        QTest::newRow("new file in the folder") << QStringList{"-o", "DIR/new.csv"}
                                                << QStringLiteral("is inside the recording folder");
        QTest::newRow("through a link") << QStringList{"-o", "LINK/new.csv"} << QStringLiteral("is inside the recording folder");
    }
    void refusedWithReason()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString dayFile = DayFilesIn(dir.path()).last();
        QFile day(dayFile);
        QVERIFY(day.open(QIODevice::ReadOnly));
        const QByteArray before = day.readAll();
        day.close();
        QTemporaryDir other;
        const QString link = other.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(dir.path(), link));
        args.replaceInStrings(QStringLiteral("DAYFILE"), dayFile);
        args.replaceInStrings(QStringLiteral("LINK"), link);
        args.replaceInStrings(QStringLiteral("DIR"), dir.path());
        message.replace(QStringLiteral("DIR"), dir.path());
        const Run r = krnRecord(QStringList{QStringLiteral("export"), dir.path()} + args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(QString::fromLocal8Bit(r.err).contains(message), r.err.constData());
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("new.csv"))));
        QVERIFY(day.open(QIODevice::ReadOnly));
        QCOMPARE(day.readAll(), before);
    }

    // info of a folder holding a day file that is not a database names the
    // file and why, gives no made-up counts or dates, and exits 1.
    void infoOfUnreadableFile()
    {
        QTemporaryDir copy;
        for (const QString& f : DayFilesIn(dir.path()))
            QVERIFY(QFile::copy(f, copy.filePath(QFileInfo(f).fileName())));
        QFile bad(copy.filePath(QStringLiteral("krn-2020-01-01.sqlite")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(8192, 'x'));
        bad.close();
        const Run r = krnRecord({QStringLiteral("info"), copy.path()});
        QCOMPARE(r.exitCode, 1);
        const QString text = QString::fromLocal8Bit(r.out);
        QVERIFY2(text.contains(QStringLiteral("krn-2020-01-01.sqlite  0.01 MB  cannot be read: file is encrypted or is not a database")),
                 qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("readings -1")));
        QVERIFY(!text.contains(QStringLiteral("1970")) && !text.contains(QStringLiteral("1969")));
        QVERIFY(text.contains(QStringLiteral("readings 7200 (no reply 0)"))); // the healthy file still counts
    }

    // check: 0 on a sound folder, 1 once a tier row disagrees with its readings.
    void check()
    {
        QCOMPARE(krnRecord({QStringLiteral("check"), dir.path()}).exitCode, 0);
        QTemporaryDir copy;
        for (const QString& f : DayFilesIn(dir.path()))
            QVERIFY(QFile::copy(f, copy.filePath(QFileInfo(f).fileName())));
        Database db;
        QVERIFY(db.open(DayFilesIn(copy.path()).last(), Database::OpenMode::ExistingOnly));
        QVERIFY(db.exec(QStringLiteral("UPDATE tiers SET n = n + 1 WHERE tier = 600 AND start = (SELECT MAX(start) FROM tiers WHERE tier = 600)")));
        db.close();
        const Run r = krnRecord({QStringLiteral("check"), copy.path()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.contains("tier 600 s: 2 window(s) differ from the readings")); // both supplies
    }
};

QTEST_GUILESS_MAIN(TestRecordTool)
#include "test_record_tool.moc"
