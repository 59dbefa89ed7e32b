// The step table in the store table E_ of a real SQLCipher file: the first
// load, the round trip of every row form, and a save that fails midway.
#include <QTemporaryDir>
#include <QtTest>

#include "single/session/step_table_store.h"
#include "tests/single/step_rows.h"
#include "store/record_set.h"
#include "store/schema.h"
#include "store/store.h"
#include "store/store_location.h"

namespace {

StepRow Row(int n, const QString& v, const QString& c, const QString& m, const QString& s, const QString& out)
{
    return MakeStepRow(n, v, c, m, s, out);
}

StepRow Blank(int n)
{
    return Row(n, QStringLiteral("0.0"), QStringLiteral("0.00"), QString(), QString(), QString());
}

StepRows BlankTable()
{
    StepRows rows;
    for (int n = 1; n <= StepRowCount; ++n)
        rows << Blank(n);
    return rows;
}

std::unique_ptr<Store> Open(const QString& folder)
{
    OpenStoreResult opened = OpenStore(folder, QLatin1String(DefaultStorePassword));
    if (!opened.store)
        qWarning("store did not open: %s", qPrintable(opened.error));
    return std::move(opened.store);
}

} // namespace

class TestStepsStore : public QObject {
    Q_OBJECT
private slots:
    void emptyTableGivesTwentyBlankSteps()
    {
        QTemporaryDir dir;
        auto store = Open(dir.path());
        QVERIFY(store);
        const std::optional<StepRows> rows = LoadStepTable(store->db());
        QVERIFY(rows);
        QCOMPARE(*rows, BlankTable());
        const QList<Record> records = RecordSet(store->db(), "E_", "Step").rows();
        QCOMPARE(records.size(), StepRowCount);
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(records[i].integer("Step"), i + 1);
        // A second load adds nothing.
        QVERIFY(LoadStepTable(store->db()));
        QCOMPARE(RecordSet(store->db(), "E_").rows().size(), StepRowCount);
    }

    void roundTrip_data()
    {
        QTest::addColumn<StepRow>("saved");
        QTest::addColumn<StepRow>("loaded");
        const QString on = OutputOnMarker, off = OutputOffMarker;
        QTest::newRow("step, output on") << Row(3, "12.5", "1.50", "1", "30", on) << Row(3, "12.5", "1.50", "1", "30", on);
        QTest::newRow("step, output off") << Row(3, "5.0", "0.25", "0", "7", off) << Row(3, "5.0", "0.25", "0", "7", off);
        QTest::newRow("pause: time only, output off") << Row(3, "0.0", "0.00", "2", "0", off)
                                                      << Row(3, "0.0", "0.00", "2", "0", off);
        QTest::newRow("seconds only") << Row(3, "", "", "", "9", on) << Row(3, "0.0", "0.00", "0", "9", on);
        QTest::newRow("voltage only") << Row(3, "5.0", "", "", "", on) << Row(3, "5.0", "0.00", "0", "0", on);
        // What the program applies: a negative setpoint is 0.
        QTest::newRow("negative voltage shows 0") << Row(3, "-2.0", "1.00", "0", "5", on)
                                                  << Row(3, "0.0", "1.00", "0", "5", on);
        QTest::newRow("largest time") << Row(3, "1.0", "1.00", "9999", "59", on) << Row(3, "1.0", "1.00", "9999", "59", on);
        QTest::newRow("cleared row") << Row(3, "", "", "", "", "") << Blank(3);
        QTest::newRow("zeros are no step") << Row(3, "0.0", "0.00", "0", "0", off) << Blank(3);
    }
    void roundTrip()
    {
        QFETCH(StepRow, saved);
        QFETCH(StepRow, loaded);
        QTemporaryDir dir;
        {
            auto store = Open(dir.path());
            QVERIFY(store);
            std::optional<StepRows> rows = LoadStepTable(store->db());
            QVERIFY(rows);
            (*rows)[2] = saved;
            QVERIFY2(SaveStepTable(store->db(), *rows).ok(), "save failed");
        }
        auto store = Open(dir.path());
        QVERIFY(store);
        const std::optional<StepRows> rows = LoadStepTable(store->db());
        QVERIFY(rows);
        QCOMPARE(rows->size(), StepRowCount);
        QCOMPARE(rows->at(2), loaded);
        QCOMPARE(rows->at(1), Blank(2));
    }

    void saveAddsMissingStepRecords()
    {
        QTemporaryDir dir;
        auto store = Open(dir.path());
        QVERIFY(store);
        RecordSet steps(store->db(), "E_");
        QVERIFY(steps.add({{"Step", 1}}));
        StepRows rows = *LoadStepTable(store->db());
        QCOMPARE(rows.size(), 1);
        rows << Row(2, "3.0", "0.50", "0", "4", OutputOnMarker);
        QVERIFY(SaveStepTable(store->db(), rows).ok());
        QCOMPARE(*LoadStepTable(store->db()), rows);
    }

    void failedSaveKeepsTheOldRows()
    {
        QTemporaryDir dir;
        StepRows before = BlankTable();
        for (int i = 0; i < StepRowCount; ++i)
            before[i] = Row(i + 1, "1.0", "0.10", "0", QString::number(i + 1), OutputOnMarker);
        {
            auto store = Open(dir.path());
            QVERIFY(store);
            QVERIFY(LoadStepTable(store->db()));
            QVERIFY(SaveStepTable(store->db(), before).ok());
            // The tenth record refuses to be written.
            QVERIFY(store->db().exec("CREATE TRIGGER refuse BEFORE UPDATE ON E_ WHEN NEW.Step = 10 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END").ok());
            StepRows after = before;
            for (StepRow& row : after)
                row[VoltageColumn] = "9.0";
            const StoreResult saved = SaveStepTable(store->db(), after);
            QVERIFY(!saved.ok());
            QVERIFY2(saved.error.contains("refused"), qPrintable(saved.error));
        }
        auto store = Open(dir.path());
        QVERIFY(store);
        QCOMPARE(*LoadStepTable(store->db()), before);
    }

    void missingTableLoadsNothing()
    {
        QTemporaryDir dir;
        auto store = Open(dir.path());
        QVERIFY(store);
        QVERIFY(DropTable(store->db(), "E_"));
        QVERIFY(!LoadStepTable(store->db()));
        QVERIFY(!SaveStepTable(store->db(), BlankTable()).ok());
    }
};

QTEST_GUILESS_MAIN(TestStepsStore)
#include "test_steps_store.moc"
