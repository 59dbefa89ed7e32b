// Group logs without a window: the .xls file byte for byte and read back,
// and the store tables of saved logs (rows, catalogue, names, atomic saves)
// in a real SQLCipher file.
#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "common/number_format.h"
#include "multi/session/group_log.h"
#include "multi/session/group_log_readers.h"
#include "store/record_set.h"
#include "store/store.h"
#include "store/store_location.h"
#include "store/table_name.h"

namespace {

GroupLog sampleLog()
{
    GroupLog log;
    log.period = 6;
    GroupLogBlock a;
    a.slot = 3;
    a.location = QStringLiteral("Bench\t3");
    a.description = QStringLiteral("burn-in\r\nrack");
    a.samples = {{12.34f, 1.5f}, {-1, -1}, {5.0f, 0.25f}};
    GroupLogBlock b;
    b.slot = 7;
    log.blocks = {a, b};
    return log;
}

GroupLog bigLog(float volts)
{
    GroupLog log;
    log.period = 4;
    for (int slot = 0; slot < MaxSupplies; ++slot) {
        GroupLogBlock b;
        b.slot = slot;
        b.location = QStringLiteral("L%1").arg(slot);
        for (int k = 0; k < LogCapacity; ++k)
            b.samples.append({volts, 0.5f});
        log.blocks.append(b);
    }
    return log;
}

qint64 count(Database& db, const QString& sql)
{
    Statement q(db, sql);
    return q.ok() && q.step() == Statement::Step::Row ? q.column(0).toLongLong() : -1;
}

} // namespace

class TestGroupLog : public QObject {
    Q_OBJECT
private slots:
    void numberText();
    void xlsBytes();
    void xlsRoundTrip();
    void xlsDefensiveReader();
    void storeRowsAndCatalogue();
    void storeNames_data();
    void storeNames();
    void storeOverwriteAndDelete();
    void killedSaveLeavesAWholeLog();
    void headerTextsKeptWhole();
    void xlsNumbersBounded_data();
    void xlsNumbersBounded();
    void storedNumbersBounded();
    void xlsPath_data();
    void xlsPath();
};

void TestGroupLog::numberText()
{
    // The same text as ShortestText over the values a log holds and beyond.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> any(-200000.0f, 200000.0f);
    QList<float> values = {0.0f, 1.5f, 12.34f, 1234.0f, 0.05f, -1.0f, -2.0f, 1e-5f, 3e9f, 0.1f, 1.0f / 3.0f};
    for (int i = 0; i < 20000; ++i)
        values.append(i % 2 ? any(rng) : float(i % 4000) / 100.0f * (i % 3 ? 100.0f : 1.0f));
    for (float v : values)
        QCOMPARE(GroupNumberText(v), ShortestText(v));
}

void TestGroupLog::xlsBytes()
{
    const QByteArray expected = "Type:LOG\r\n"
                                "ID:03\tLocation:Bench 3\tDescription:burn-in  rack\r\n"
                                "Time(S)\tVoltage(mV)\tCurrent(mA)\r\n"
                                "0\t1234\t1500\r\n"
                                " 6 \r\n"
                                "12\t500\t250\r\n"
                                "Type:LOG\r\n"
                                "ID:07\tLocation:\tDescription:\r\n"
                                "Time(S)\tVoltage(mV)\tCurrent(mA)\r\n";
    QCOMPARE(WriteGroupXls(sampleLog()), expected);
}

void TestGroupLog::xlsRoundTrip()
{
    const std::optional<GroupLog> back = ReadGroupXls(WriteGroupXls(sampleLog()));
    QVERIFY(back);
    QCOMPARE(back->blocks.size(), 2);
    const GroupLogBlock& a = back->blocks[0];
    QCOMPARE(a.slot, 3);
    QCOMPARE(a.location, QStringLiteral("Bench 3"));
    QCOMPARE(a.description, QStringLiteral("burn-in  rack"));
    QCOMPARE(a.samples.size(), 3);
    QCOMPARE(a.samples[0].voltage, 12.34f);
    QCOMPARE(a.samples[0].current, 1.5f);
    // No reading: a time-only line reads back as -10 V, -1 A (no line drawn).
    QCOMPARE(a.samples[1].voltage, -10.0f);
    QCOMPARE(a.samples[1].current, -1.0f);
    QCOMPARE(back->period, 6);
    QCOMPARE(back->blocks[1].slot, 7);
    QVERIFY(back->blocks[1].samples.isEmpty());

    // Into the slots: only the blocks' slots are shown, each log ends.
    std::array<SupplySlot, MaxSupplies + 1> roster;
    roster[5].Connect = true;
    roster[5].Samples[0] = {1, 1};
    QCOMPARE(ApplyGroupLog(*back, roster.data()), 3);
    QVERIFY(roster[3].Connect && roster[3].Visible && roster[7].Visible);
    QVERIFY(!roster[5].Connect);
    QVERIFY(roster[5].Samples[0].isEnd());
    QCOMPARE(roster[3].Samples.dataCount(), 3);
    QCOMPARE(roster[7].Samples.dataCount(), 0);
}

void TestGroupLog::xlsDefensiveReader()
{
    QVERIFY(!ReadGroupXls("KRN_LOG\r\n1,2,3\r\n"));
    QVERIFY(!ReadGroupXls(""));
    // A block beyond slot 31 is skipped with its samples; blocks hold at most 1801.
    QByteArray file = "Type:LOG\r\nID:40\tLocation:x\tDescription:y\r\nTime(S)\tVoltage(mV)\tCurrent(mA)\r\n0\t100\t100\r\n"
                      "Type:LOG\r\nID:02\tLocation:a\tDescription:b\r\nTime(S)\tVoltage(mV)\tCurrent(mA)\r\n";
    for (int i = 0; i < 2000; ++i)
        file += QByteArray::number(i * 4) + "\t1000\t500\r\n";
    const std::optional<GroupLog> log = ReadGroupXls(file);
    QVERIFY(log);
    QCOMPARE(log->blocks.size(), 1);
    QCOMPARE(log->blocks[0].slot, 2);
    QCOMPARE(log->blocks[0].samples.size(), LogCapacity);
    QCOMPARE(log->period, 4);
    QCOMPARE(log->blocks[0].samples[0].voltage, 10.0f);
}

void TestGroupLog::storeRowsAndCatalogue()
{
    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    QVERIFY(opened.store);
    Database& db = opened.store->db();
    const QDateTime now(QDate(2026, 12, 24), QTime(8, 30, 5));
    const StoreResult saved = SaveGroupLog(db, QStringLiteral("Run1"), sampleLog(), now);
    QVERIFY2(saved, qPrintable(saved.error));

    RecordSet rows(db, QStringLiteral("Group_Run1"), QStringLiteral("ID"));
    const QList<Record> r = rows.rows();
    QCOMPARE(r.size(), 1 + 3 + 1);
    QCOMPARE(r[0].text("Time"), QStringLiteral("Addr:03"));
    QCOMPARE(r[0].text("Voltage"), QStringLiteral("Loca:Bench\t3"));
    QCOMPARE(r[0].text("Current"), QStringLiteral("Desc:burn-in\r\nrack"));
    QCOMPARE(r[1].text("Time"), QStringLiteral("0"));
    QCOMPARE(r[1].text("Voltage"), QStringLiteral("12.34"));
    QCOMPARE(r[1].text("Current"), QStringLiteral("1.5"));
    QCOMPARE(r[2].text("Voltage"), QStringLiteral("-1"));
    QCOMPARE(r[3].text("Time"), QStringLiteral("12"));
    QCOMPARE(r[4].text("Time"), QStringLiteral("Addr:07"));
    for (int i = 0; i < r.size(); ++i)
        QCOMPARE(r[i].integer("ID"), qint64(i));

    RecordSet cat(db, QStringLiteral("DescriptionT"));
    QVERIFY(cat.findFirst({{QStringLiteral("TableName"), QStringLiteral("Group_Run1")}}));
    QCOMPARE(cat.current().text("TableType"), QStringLiteral("3"));
    QCOMPARE(cat.current().integer("Sampling"), qint64(6));
    QCOMPARE(cat.current().text("Description"), QStringLiteral("GroupLog"));
    QCOMPARE(cat.current().text("Date"), QStringLiteral("2026-12-24"));
    QVERIFY(cat.current().text("Time").startsWith(QStringLiteral("08:30:05")));
    QCOMPARE(ListGroupLogs(db), QStringList{QStringLiteral("Run1")});

    const std::optional<GroupLog> back = OpenGroupLog(db, QStringLiteral("run1"));
    QVERIFY(back);
    QCOMPARE(back->period, 6);
    QCOMPARE(back->blocks.size(), 2);
    QCOMPARE(back->blocks[0].location, QStringLiteral("Bench\t3"));
    QCOMPARE(back->blocks[0].samples.size(), 3);
    QCOMPARE(back->blocks[0].samples[0].voltage, 12.34f);
    QCOMPARE(back->blocks[0].samples[1].voltage, -1.0f);
}

void TestGroupLog::storeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quote") << "a'b";
    QTest::newRow("double quote") << "a\"b";
    QTest::newRow("brackets") << "[x]";
    QTest::newRow("sql") << "x; DROP TABLE SYS; --";
    QTest::newRow("blank") << "a b";
    QTest::newRow("empty") << "";
    QTest::newRow("too long") << QString(45, QLatin1Char('n'));
}

void TestGroupLog::storeNames()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    QVERIFY(opened.store);
    Database& db = opened.store->db();
    const QStringList before = TableNames(db);
    QVERIFY(!GroupLogNameProblem(name).isEmpty());
    QVERIFY(!SaveGroupLog(db, name, sampleLog(), QDateTime::currentDateTime()));
    QCOMPARE(TableNames(db), before);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM DescriptionT")), 0);
    QVERIFY(GroupLogNameProblem(QString(44, QLatin1Char('n'))).isEmpty());
}

void TestGroupLog::storeOverwriteAndDelete()
{
    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    QVERIFY(opened.store);
    Database& db = opened.store->db();
    QVERIFY(SaveGroupLog(db, QStringLiteral("Shift"), sampleLog(), QDateTime::currentDateTime()));
    // Same name in another case: the same log, replaced whole.
    QVERIFY(SaveGroupLog(db, QStringLiteral("SHIFT"), bigLog(3.0f), QDateTime::currentDateTime()));
    QCOMPARE(ListGroupLogs(db), QStringList{QStringLiteral("SHIFT")});
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM \"Group_SHIFT\"")), qint64(32 * (1 + LogCapacity)));
    QVERIFY(DeleteGroupLog(db, QStringLiteral("shift")));
    QVERIFY(ListGroupLogs(db).isEmpty());
    QVERIFY(!ExistingGroupTable(db, QStringLiteral("Shift")));
    QVERIFY(!OpenGroupLog(db, QStringLiteral("Shift")));
}

void TestGroupLog::killedSaveLeavesAWholeLog()
{
    QTemporaryDir dir;
    {
        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY(opened.store);
        QVERIFY(SaveGroupLog(opened.store->db(), QStringLiteral("Big"), bigLog(1.0f), QDateTime::currentDateTime()));
    }
    for (int delayMs : {40, 120, 260}) {
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Saves again and again until killed.
            OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
            for (int n = 0; opened.store; ++n)
                SaveGroupLog(opened.store->db(), QStringLiteral("Big"), bigLog(n % 2 ? 1.0f : 2.0f),
                             QDateTime::currentDateTime());
            _exit(1);
        }
        usleep(useconds_t(delayMs) * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
        QVERIFY2(opened.store, qPrintable(opened.error));
        Database& db = opened.store->db();
        Statement check(db, QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.ok() && check.step() == Statement::Step::Row);
        QCOMPARE(check.column(0).toString(), QStringLiteral("ok"));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM \"Group_Big\"")), qint64(32 * (1 + LogCapacity)));
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM DescriptionT WHERE TableName = 'Group_Big'")), 1);
        const qint64 kinds = count(db, QStringLiteral("SELECT COUNT(DISTINCT Voltage) FROM \"Group_Big\" WHERE "
                                                      "Time NOT LIKE 'Addr:%'"));
        QCOMPARE(kinds, 1); // one log, whole: never half old, half new
    }
}

void TestGroupLog::headerTextsKeptWhole()
{
    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    QVERIFY(opened.store);
    Database& db = opened.store->db();
    // The longest texts the roster's fields hold come back whole.
    GroupLog log = sampleLog();
    log.blocks[0].location = QStringLiteral("Rack 12, shelf B, 3X");
    log.blocks[0].description = QString(255, QLatin1Char('d'));
    QCOMPARE(log.blocks[0].location.size(), 20);
    QVERIFY(SaveGroupLog(db, QStringLiteral("Whole"), log, QDateTime::currentDateTime()));
    Statement header(db, QStringLiteral("SELECT Voltage, Current FROM \"Group_Whole\" WHERE Time = 'Addr:03'"));
    QVERIFY(header.ok() && header.step() == Statement::Step::Row);
    QCOMPARE(header.column(0).toString(), QStringLiteral("Loca:") + log.blocks[0].location);
    QCOMPARE(header.column(1).toString(), QStringLiteral("Desc:") + log.blocks[0].description);
    const std::optional<GroupLog> back = OpenGroupLog(db, QStringLiteral("Whole"));
    QVERIFY(back);
    QCOMPARE(back->blocks[0].location, log.blocks[0].location);
    QCOMPARE(back->blocks[0].description, log.blocks[0].description);
}

void TestGroupLog::xlsNumbersBounded_data()
{
    QTest::addColumn<QByteArray>("lines"); // after "Type:LOG"
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("period");
    QTest::addColumn<float>("volts"); // of the first sample, when there is one
    const QByteArray header = "Time(S)\tVoltage(mV)\tCurrent(mA)\r\n";
    QTest::newRow("ID beyond an int") << "ID:31000000000\r\n" + header + "0\t100\t100\r\n" << 0 << 0 << 0.0f;
    QTest::newRow("ID 1e20") << QByteArray("ID:1e20\r\n0\t100\t100\r\n") << 0 << 0 << 0.0f;
    QTest::newRow("ID not whole") << QByteArray("ID:4.5\r\n0\t100\t100\r\n") << 0 << 0 << 0.0f;
    QTest::newRow("period 1e20") << "ID:02\r\n" + header + "0\t100\t100\r\n1e20\t100\t100\r\n" << 1 << 0 << 1.0f;
    QTest::newRow("period negative") << QByteArray("ID:02\r\n0\t100\t100\r\n-6\t100\t100\r\n") << 1 << 0 << 1.0f;
    QTest::newRow("period a day") << QByteArray("ID:02\r\n0\t100\t100\r\n86400\t100\t100\r\n") << 1 << 86400
                                  << 1.0f;
    QTest::newRow("volts beyond bounds") << QByteArray("ID:02\r\n0\t1e38\t-1e38\r\n") << 1 << 0 << MaxGroupLogValue;
}

void TestGroupLog::xlsNumbersBounded()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, blocks);
    QFETCH(int, period);
    QFETCH(float, volts);
    const std::optional<GroupLog> log = ReadGroupXls("Type:LOG\r\n" + lines);
    QVERIFY(log);
    QCOMPARE(log->blocks.size(), blocks);
    QCOMPARE(log->period, period);
    if (blocks > 0) {
        QCOMPARE(log->blocks[0].samples[0].voltage, volts);
        QVERIFY(std::fabs(log->blocks[0].samples[0].current) <= MaxGroupLogValue);
    }
}

void TestGroupLog::storedNumbersBounded()
{
    // A damaged store: a header "Addr:9e9", a sampling period beyond a day,
    // values beyond any supply's.
    QTemporaryDir dir;
    OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
    QVERIFY(opened.store);
    Database& db = opened.store->db();
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE \"Group_Bad\" (ID INTEGER, Time TEXT, Voltage TEXT, Current TEXT)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO \"Group_Bad\" VALUES (0, 'Addr:9e9', 'Loca:x', 'Desc:y'), "
                                   "(1, '0', '1', '1'), (2, 'Addr:04', NULL, NULL), (3, '0', '1e38', '-1e38'), "
                                   "(4, '6', 'x', NULL)")));
    QVERIFY(db.exec(QStringLiteral("INSERT INTO DescriptionT (TableName, Sampling) VALUES ('Group_Bad', 1e12)")));
    const std::optional<GroupLog> log = OpenGroupLog(db, QStringLiteral("Bad"));
    QVERIFY(log);
    QCOMPARE(log->period, 0);
    QCOMPARE(log->blocks.size(), 1);
    QCOMPARE(log->blocks[0].slot, 4);
    QCOMPARE(log->blocks[0].location, QString());
    QCOMPARE(log->blocks[0].samples.size(), 2);
    QCOMPARE(log->blocks[0].samples[0].voltage, MaxGroupLogValue);
    QCOMPARE(log->blocks[0].samples[0].current, -MaxGroupLogValue);
    QCOMPARE(log->blocks[0].samples[1].voltage, 0.0f);
}

void TestGroupLog::xlsPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("path");
    QTest::newRow("another extension") << "/data/group.txt" << "/data/group.xls";
    QTest::newRow("none") << "/data/group" << "/data/group.xls";
    QTest::newRow("already .xls") << "/data/group.xls" << "/data/group.xls";
    QTest::newRow("two points") << "/data/group.tar.gz" << "/data/group.xls";
    QTest::newRow("point in a folder") << "/data/v1.2/group" << "/data/v1.2/group.xls";
}

void TestGroupLog::xlsPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, path);
    QCOMPARE(GroupXlsPath(chosen), path);
}

QTEST_GUILESS_MAIN(TestGroupLog)
#include "test_group_log.moc"
