// Recording into PostgreSQL against a real server the test starts, stops
// and starts again while the bench goes on recording.
#include <QDateTime>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include "pg_server.h"
#include "record/pg_address.h"
#include "record/pg_uploader.h"
#include "record/record_reader.h"
#include "record/record_schema.h"
#include "record/recorder.h"
#include "record_fixture.h"
#include "store/sql.h"

namespace {

// Sums over the local day files: rows, millivolts, no-reply rows, events.
struct Totals {
    qint64 readings = 0, mvSum = 0, missed = 0, events = 0, tierRows = 0, tierN = 0;
    bool operator==(const Totals&) const = default;
};

Totals localTotals(const QString& folder)
{
    Totals t;
    for (const QString& path : RecordReader(folder).files()) {
        Database db;
        db.open(path, Database::OpenMode::ReadOnly);
        Statement s(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM readings), (SELECT TOTAL(mv) FROM readings),"
                                       " (SELECT COUNT(*) FROM readings WHERE status <> 0), (SELECT COUNT(*) FROM events),"
                                       " (SELECT COUNT(*) FROM tiers), (SELECT TOTAL(n) FROM tiers)"));
        if (s.step() != Statement::Step::Row)
            continue;
        t.readings += s.columnInt64(0);
        t.mvSum += qint64(s.column(1).toDouble());
        t.missed += s.columnInt64(2);
        t.events += s.columnInt64(3);
        t.tierRows += s.columnInt64(4);
        t.tierN += qint64(s.column(5).toDouble());
    }
    return t;
}

// A connection of the test's own to the server (`name` for Qt SQL).
QSqlDatabase serverConnection(const QString& name, const QString& url)
{
    const PgAddress a = ParsePgAddress(url);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(a.host);
    db.setPort(a.port);
    db.setDatabaseName(a.database);
    db.setUserName(a.user);
    return db;
}

Totals serverTotals(const QString& url)
{
    Totals t;
    {
        QSqlDatabase db = serverConnection(QStringLiteral("check"), url);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM readings), (SELECT COALESCE(SUM(mv), 0) FROM readings),"
                                      " (SELECT COUNT(*) FROM readings WHERE status <> 0), (SELECT COUNT(*) FROM events),"
                                      " (SELECT COUNT(*) FROM tiers), (SELECT COALESCE(SUM(n), 0) FROM tiers)")) &&
                q.next())
                t = {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                     q.value(3).toLongLong(), q.value(4).toLongLong(), q.value(5).toLongLong()};
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return t;
}

} // namespace

class TestRecordPostgres : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { UseBerlinTime(); }

    // The server goes away for a while in the middle of a run: the bench
    // keeps recording locally, says where the readings wait (never the
    // password), and once the server is back everything is there once.
    void serverRestartMidRun()
    {
        if (!PgServer::installed() && PgServer::required())
            QFAIL("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin), and this run requires it");
        if (!PgServer::installed())
            QSKIP("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin); the set-up scripts install it");
        PgServer server;
        QVERIFY2(server.init(), qPrintable(server.log));
        QVERIFY2(server.start(), qPrintable(server.log));

        QTemporaryDir dir;
        BenchEvents hub;
        Recorder recorder({dir.path(), QStringLiteral("bench-7"), {}});
        recorder.attach(&hub);
        const QString url = server.url(QStringLiteral("s3cret"));
        PgUploader uploader(url, dir.path(), QStringLiteral("bench-7"), &recorder);
        QSignalSpy problems(&uploader, &PgUploader::problemChanged);
        QSignalSpy rounds(&uploader, &PgUploader::roundDone);

        hub.describe({SlotSupplyName(0), QStringLiteral("10.0.0.1:4001"), QStringLiteral("rack A"), QString(), 16, 5});
        hub.reportEvent(QString(), QStringLiteral("program_start"));
        qint64 k = 0;
        QTimer bench;
        connect(&bench, &QTimer::timeout, [&] {
            ++k;
            for (int s = 0; s < 4; ++s)
                hub.reportReading(Reading(SlotSupplyName(s), BenchNowMs(), (k * 10 + s) / 100.0, 0.25, k % 9 != 0));
            if (k % 20 == 0)
                hub.reportEvent(SlotSupplyName(1), QStringLiteral("setpoint"), QStringLiteral("volts=%1").arg(k));
        });
        bench.start(50);

        QTRY_VERIFY_WITH_TIMEOUT(serverTotals(url).readings > 0, 10000);
        QVERIFY2(server.stop(), qPrintable(server.log));
        QTRY_VERIFY_WITH_TIMEOUT(!problems.isEmpty() && !problems.last().at(0).toString().isEmpty(), 10000);
        const QString problem = problems.last().at(0).toString();
        QVERIFY2(problem.contains(QStringLiteral("postgresql://krn@127.0.0.1:%1/postgres").arg(server.port)), qPrintable(problem));
        QVERIFY2(problem.contains(dir.path()), qPrintable(problem));
        QVERIFY(!problem.contains(QStringLiteral("s3cret")));
        QTest::qWait(1500); // the bench records on while the server is away
        QVERIFY2(server.start(), qPrintable(server.log));
        QTRY_VERIFY_WITH_TIMEOUT(problems.last().at(0).toString().isEmpty(), 15000);
        bench.stop();
        recorder.flushNow();
        const Totals local = localTotals(dir.path());
        QVERIFY(local.readings > 4 * 40);
        QVERIFY(local.missed > 0);
        QTRY_COMPARE_WITH_TIMEOUT(serverTotals(url), local, 10000);

        // The supply rows carry the bench and what was known of the supply.
        QSqlDatabase db = serverConnection(QStringLiteral("rows"), url);
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT bench, address, location FROM supplies WHERE name = 'slot-00'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("bench-7"));
            QCOMPARE(q.value(1).toString(), QStringLiteral("10.0.0.1:4001"));
            QCOMPARE(q.value(2).toString(), QStringLiteral("rack A"));
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM events WHERE supply IS NULL AND name = 'program_start'")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("rows"));
        uploader.stop();
    }

    // What the server holds matches the day files whatever the clock did:
    // readings written after the clock was set back reach it (the marks
    // by time pass over them), and every tier window on the server is the
    // sum of its readings, also where the window lies in two day files (a
    // zone whose midnight is not on the hour). Small rounds end anywhere.
    void serverMatchesTheFiles_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("clockBack");
        QTest::addColumn<qint64>("roundRows");
        QTest::newRow("clock set back 120 s") << QByteArray("Europe/Berlin") << true << qint64(20000);
        QTest::newRow("clock set back, small rounds") << QByteArray("Europe/Berlin") << true << qint64(37);
        QTest::newRow("midnight at +05:30") << QByteArray("Asia/Kolkata") << false << qint64(20000);
        QTest::newRow("midnight at +05:45, small rounds") << QByteArray("Asia/Kathmandu") << false << qint64(50);
    }
    void serverMatchesTheFiles()
    {
        QFETCH(QByteArray, zone);
        QFETCH(bool, clockBack);
        QFETCH(qint64, roundRows);
        if (!PgServer::installed())
            QSKIP("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin); the set-up scripts install it");
        PgServer server;
        QVERIFY2(server.init(), qPrintable(server.log));
        QVERIFY2(server.start(), qPrintable(server.log));
        qputenv("TZ", zone);
        tzset();
        auto restore = qScopeGuard([] { UseBerlinTime(); });

        QTemporaryDir dir;
        PgUploadWorker worker(ParsePgAddress(server.url()), dir.path(), QStringLiteral("b"));
        auto uploadAll = [&] {
            for (int i = 0; i < 10000; ++i) {
                const qint64 sent = worker.uploadRound(roundRows);
                if (sent <= 0)
                    return sent == 0;
            }
            return false;
        };
        RecordWriter w(dir.path(), QStringLiteral("b"));
        // Two hours about last local midnight, a reading every 2 s of two
        // supplies (days before yesterday are done once sent).
        const qint64 midnight = QDate::currentDate().startOfDay().toMSecsSinceEpoch();
        qint64 t = midnight - 3600 * 1000;
        auto record = [&](qint64 from, qint64 to) {
            for (qint64 at = from; at < to; at += 2000)
                for (int s = 0; s < 2; ++s)
                    w.addReading(Reading(SlotSupplyName(s), at + s, 5 + double(at / 2000 % 50) / 100, 0.5, at % 14000 != 0));
        };
        if (clockBack) {
            record(t, t + 600 * 1000);
            QVERIFY(w.flush());
            QVERIFY(uploadAll());
            // The clock goes back 120 s; readings 0.5 s off the earlier ones.
            record(t + 480 * 1000 + 500, t + 900 * 1000);
        } else {
            record(t, t + 2 * 3600 * 1000);
        }
        QVERIFY(w.flush());
        QVERIFY(uploadAll());
        QVERIFY(w.close());
        QCOMPARE(DayFilesIn(dir.path()).size(), clockBack ? 1 : 2);

        const Totals local = localTotals(dir.path());
        const Totals remote = serverTotals(server.url());
        QCOMPARE(remote.readings, local.readings);
        QCOMPARE(remote.mvSum, local.mvSum);
        QCOMPARE(remote.missed, local.missed);
        QCOMPARE(remote.tierN, local.tierN);
        QSqlDatabase db = serverConnection(QStringLiteral("windows"), server.url());
        QVERIFY(db.open());
        {
            QSqlQuery q(db);
            for (int tier : TierSeconds) {
                const QString fromReadings = QStringLiteral(
                    "SELECT supply, (time / %1) * %1, SUM(CASE WHEN status = 0 THEN 1 ELSE 0 END),"
                    " SUM(CASE WHEN status <> 0 THEN 1 ELSE 0 END), MIN(mv), SUM(mv), MAX(mv), MIN(ma), SUM(ma), MAX(ma)"
                    " FROM readings GROUP BY supply, time / %1")
                                                 .arg(qint64(tier) * 1000);
                const QString kept = QStringLiteral("SELECT supply, start, n, missed, mv_min, mv_sum, mv_max, ma_min,"
                                                    " ma_sum, ma_max FROM tiers WHERE tier = %1")
                                         .arg(tier);
                QVERIFY2(q.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM (%1 EXCEPT %2) a),"
                                               " (SELECT COUNT(*) FROM (%2 EXCEPT %1) b)")
                                    .arg(fromReadings, kept)),
                         qPrintable(q.lastError().text()));
                QVERIFY(q.next());
                QVERIFY2(q.value(0).toInt() == 0 && q.value(1).toInt() == 0,
                         qPrintable(QStringLiteral("tier %1: %2 windows differ from the readings, %3 without them")
                                        .arg(tier)
                                        .arg(q.value(0).toInt())
                                        .arg(q.value(1).toInt())));
            }
            // The hour that holds local midnight is whole.
            QVERIFY(q.exec(QStringLiteral("SELECT MAX(n + missed) FROM tiers WHERE tier = 3600")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), clockBack ? qint64(300 + 210) : qint64(1800));
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("windows"));
    }

    // A user that may read and write the tables but not create in the
    // schema uploads once the tables are there; without them it is told
    // why, naming the table it could not make.
    void leastPrivilegeUser()
    {
        if (!PgServer::installed())
            QSKIP("PostgreSQL 15 is not installed (/usr/lib/postgresql/15/bin); the set-up scripts install it");
        PgServer server;
        QVERIFY2(server.init(), qPrintable(server.log));
        QVERIFY2(server.start(), qPrintable(server.log));
        QTemporaryDir empty;
        {
            PgUploadWorker owner(ParsePgAddress(server.url()), empty.path(), QStringLiteral("b"));
            QCOMPARE(owner.uploadRound(100), qint64(0)); // makes the tables
        }
        {
            QSqlDatabase db = serverConnection(QStringLiteral("grants"), server.url());
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char* sql : {"CREATE ROLE uploader LOGIN", "CREATE DATABASE bare",
                                    "GRANT USAGE ON SCHEMA public TO uploader",
                                    "GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA public TO uploader",
                                    "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO uploader"})
                QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("grants"));

        QTemporaryDir dir;
        {
            RecordWriter w(dir.path(), QStringLiteral("b"));
            const qint64 t0 = BenchNowMs() - 60000;
            for (int i = 0; i < 50; ++i)
                w.addReading(Reading(SlotSupplyName(1), t0 + i * 1000, 12, 0.5));
            w.addEvent({SlotSupplyName(1), t0, QStringLiteral("output"), QStringLiteral("on=1")});
            QVERIFY(w.close());
        }
        const QString user = QStringLiteral("postgresql://uploader@127.0.0.1:%1/postgres").arg(server.port);
        PgUploadWorker worker(ParsePgAddress(user), dir.path(), QStringLiteral("b"));
        QSignalSpy problems(&worker, &PgUploadWorker::problemChanged);
        QCOMPARE(worker.uploadRound(1000), qint64(50));
        QVERIFY(problems.isEmpty());
        QCOMPARE(serverTotals(server.url()).readings, qint64(50));
        QCOMPARE(serverTotals(server.url()).events, qint64(1));

        const QString bare = QStringLiteral("postgresql://uploader@127.0.0.1:%1/bare").arg(server.port);
        PgUploadWorker refused(ParsePgAddress(bare), dir.path(), QStringLiteral("b"));
        QSignalSpy refusals(&refused, &PgUploadWorker::problemChanged);
        QCOMPARE(refused.uploadRound(1000), qint64(-1));
        QCOMPARE(refusals.size(), 1);
        const QString text = refusals[0][0].toString();
        QVERIFY2(text.contains(QStringLiteral("permission denied for schema public")) &&
                     text.contains(QStringLiteral("making the table supplies")),
                 qPrintable(text));
        // The same fault again is not news.
        QCOMPARE(refused.uploadRound(1000), qint64(-1));
        QCOMPARE(refusals.size(), 1);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full") << "postgresql://lab@db.example:6543/bench" << true << "postgresql://lab@db.example:6543/bench";
        QTest::newRow("password hidden") << "postgresql://lab:pw@10.1.1.1/bench" << true << "postgresql://lab@10.1.1.1:5432/bench";
        QTest::newRow("no user") << "postgres://10.1.1.1:5000/bench" << true << "postgresql://10.1.1.1:5000/bench";
        QTest::newRow("no database") << "postgresql://lab@10.1.1.1:5000/" << false << "";
        QTest::newRow("other scheme") << "mysql://lab@10.1.1.1/bench" << false << "";
    }
    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        QFETCH(QString, shown);
        const PgAddress a = ParsePgAddress(url);
        QCOMPARE(a.valid, valid);
        if (valid)
            QCOMPARE(a.shown(), shown);
    }
};

QTEST_GUILESS_MAIN(TestRecordPostgres)
#include "test_record_postgres.moc"
