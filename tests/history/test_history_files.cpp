// The history window over a recording with one bad day file between two
// good ones: the bad file is skipped and named, the days around it still
// show, and the note goes once the file is gone. A file locked by another
// connection leaves the window working while it waits, and fills in after.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include "history_fixture.h"
#include "record/record_schema.h"
#include "store/sql.h"

namespace {

constexpr qint64 kMinute = 60'000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kDay = 24 * kHour;

qint64 dayStart(int day)
{
    return BerlinMs(2026, 12, 7 + day, 0, 0, 0);
}

// Three days, two hours of one reading a second each, at 10 V 1 A.
void record(const QString& folder)
{
    RecordWriter writer(folder, QStringLiteral("test bench"));
    for (int day = 0; day < 3; ++day)
        for (qint64 t = dayStart(day) + 10 * kHour; t < dayStart(day) + 12 * kHour; t += 1000)
            writer.addReading(Reading(QStringLiteral("slot-00"), t, 10.0, 1.0));
    QVERIFY(writer.close());
}

QString middleFile(const QString& folder)
{
    return QDir(folder).filePath(DayFileName(QDate(2026, 12, 8)));
}

// Readings charted in each of the three days.
std::vector<qint64> readingsByDay(HistoryFrm& window)
{
    const ChartEnvelope& env = window.model().envelope(PlotColumns(window.chart()->chartLayout()));
    std::vector<qint64> days(3, 0);
    for (const SupplyEnvelope& s : env.supplies)
        for (int c = 0; c < env.columns; ++c) {
            const qint64 t = ColumnStart(c, env.span, env.columns);
            const int day = int((t - dayStart(0)) / kDay);
            if (day >= 0 && day < 3)
                days[size_t(day)] += s.columns[size_t(c)].n;
        }
    return days;
}

QString statusText(HistoryFrm& window)
{
    return window.findChild<QLabel*>(QStringLiteral("LblHistoryStatus"))->text();
}

} // namespace

class TestHistoryFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { UseBerlinTime(); }

    void badFileIsSkippedAndNamed_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("garbage over the start") << "garbage" << "is not a database";
        QTest::newRow("not SQLite at all") << "text" << "is not a database";
        QTest::newRow("empty") << "empty" << "not a recording file";
        QTest::newRow("truncated") << "truncated" << "malformed";
        QTest::newRow("newer layout") << "newer" << "schema version 2 is newer than this program reads (1)";
    }
    void badFileIsSkippedAndNamed()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        record(dir.path());
        const QString bad = middleFile(dir.path());
        QFile::remove(bad + QStringLiteral("-wal"));
        QFile::remove(bad + QStringLiteral("-shm"));
        QFile file(bad);
        if (damage == QLatin1String("newer")) {
            Database db;
            QVERIFY(db.open(bad, Database::OpenMode::ExistingOnly));
            QVERIFY(db.exec(QStringLiteral("UPDATE meta SET value = '2' WHERE key = 'schema_version'")));
        } else if (damage == QLatin1String("garbage")) {
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write(QByteArray(4096, '\x5a')) == 4096);
        } else if (damage == QLatin1String("text")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("time,supply\n1,slot-00\n");
        } else if (damage == QLatin1String("empty")) {
            QVERIFY(file.resize(0));
        } else {
            QVERIFY(file.resize(file.size() / 3));
        }
        file.close();

        HistoryFrm window(dir.path());
        window.resize(1280, 700);
        window.show();
        window.model().setShownSupplies({QStringLiteral("slot-00")});
        window.model().applyRange({dayStart(0), dayStart(3)});
        QVERIFY(SettleHistory(window));
        // Both good days show every reading.
        const std::vector<qint64> days = readingsByDay(window);
        QCOMPARE(days[0], 2 * 3600);
        QCOMPARE(days[2], 2 * 3600);
        const QString status = statusText(window);
        QVERIFY2(status.contains(QFileInfo(bad).fileName()) && status.contains(reason), qPrintable(status));
        // Across the bad day the readout reads the days around it.
        window.model().setCursor(HistoryModel::Cursor::A, dayStart(0) + 11 * kHour);
        window.model().setCursor(HistoryModel::Cursor::B, dayStart(2) + 11 * kHour);
        const QString text = SettledReadout(window);
        QVERIFY2(text.contains(QStringLiteral("(7200 readings")), qPrintable(text));

        // Gone, and the note with it.
        QVERIFY(QFile::remove(bad));
        window.model().refresh();
        QVERIFY(SettleHistory(window));
        QTRY_VERIFY2(!statusText(window).contains(QFileInfo(bad).fileName()), qPrintable(statusText(window)));
    }

    // While another connection holds the day file locked, reads wait on the
    // reading thread: the window still takes the operator's clicks. When
    // the lock goes, the readings fill in.
    void lockedFileLeavesTheWindowWorking()
    {
        QTemporaryDir dir;
        record(dir.path());
        const QString locked = middleFile(dir.path());
        auto holder = std::make_unique<Database>();
        QVERIFY(holder->open(locked, Database::OpenMode::ExistingOnly));
        QVERIFY(holder->exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        QVERIFY(holder->exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(holder->exec(QStringLiteral("UPDATE meta SET value = value WHERE key = 'day'")));

        HistoryFrm window(dir.path());
        window.resize(1280, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.model().setShownSupplies({QStringLiteral("slot-00")});
        window.model().applyRange({dayStart(1) + 10 * kHour, dayStart(1) + 11 * kHour});
        window.chart()->grab();
        QVERIFY(window.model().isReading());
        auto* volts = window.findChild<QCheckBox*>(QStringLiteral("ChkVolts"));
        QTest::mouseClick(volts, Qt::LeftButton, {}, QPoint(4, volts->height() / 2));
        QVERIFY(!window.model().isShown(Quantity::Volts));
        QVERIFY(window.model().isReading());

        QVERIFY(SettleHistory(window));
        QVERIFY2(statusText(window).contains(QFileInfo(locked).fileName()), qPrintable(statusText(window)));
        holder.reset();
        window.model().refresh();
        QVERIFY(SettleHistory(window));
        QTRY_VERIFY_WITH_TIMEOUT(readingsByDay(window)[1] == 3600, 10000);
        QTRY_VERIFY(!statusText(window).contains(QFileInfo(locked).fileName()));
    }
};

QTEST_MAIN(TestHistoryFiles)
#include "test_history_files.moc"
