// Step table rules: live editing, output markers, the limit check, step times
// and the cycle box, as tables of cases.
#include <QtTest>

#include "single/steps/step_colours.h"
#include "step_rows.h"

namespace {

StepRow Row(const QString& v, const QString& c, const QString& m, const QString& s, const QString& out = QString())
{
    return MakeStepRow(1, v, c, m, s, out);
}

} // namespace

class TestStepsTable : public QObject {
    Q_OBJECT
private slots:
    void liveEdit_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("editor");
        QTest::newRow("voltage one decimal") << int(VoltageColumn) << "12.34" << "12.3" << "12.34";
        QTest::newRow("voltage with unit") << int(VoltageColumn) << "5v" << "5.0" << "5v";
        QTest::newRow("voltage not clamped") << int(VoltageColumn) << "99" << "99.0" << "99";
        QTest::newRow("voltage negative becomes 0") << int(VoltageColumn) << "-3" << "0.0" << "0";
        QTest::newRow("current negative becomes 0") << int(CurrentColumn) << "-0.5" << "0.00" << "0";
        QTest::newRow("a lone minus sign waits") << int(VoltageColumn) << "-" << "0.0" << "-";
        QTest::newRow("current two decimals") << int(CurrentColumn) << "1.5" << "1.50" << "1.5";
        QTest::newRow("garbage counts as 0") << int(CurrentColumn) << "x1" << "0.00" << "x1";
        QTest::newRow("minutes") << int(MinuteColumn) << "12" << "12" << "12";
        QTest::newRow("minutes at max") << int(MinuteColumn) << "9999" << "9999" << "9999";
        QTest::newRow("minutes above max") << int(MinuteColumn) << "10000" << "9999" << "9999";
        QTest::newRow("seconds 75 shows 59") << int(SecondColumn) << "75" << "59" << "59";
        QTest::newRow("seconds rounding past 59") << int(SecondColumn) << "59.6" << "59" << "59";
        QTest::newRow("seconds negative") << int(SecondColumn) << "-5" << "0" << "0";
        QTest::newRow("seconds fraction") << int(SecondColumn) << "7.5" << "8" << "7.5";
        QTest::newRow("empty seconds") << int(SecondColumn) << "" << "0" << "";
    }
    void liveEdit()
    {
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, cell);
        QFETCH(QString, editor);
        const StepEdit edit = LiveEditStep(column, typed);
        QCOMPARE(edit.cellText, cell);
        QCOMPARE(edit.editorText, editor);
        QCOMPARE(edit.editorReplaced, editor != typed);
    }

    void markers_data()
    {
        QTest::addColumn<StepRow>("row");
        QTest::addColumn<QString>("ensured");
        QTest::addColumn<QString>("toggled");
        QTest::newRow("new step gets on") << Row("5.0", "", "", "") << OutputOnMarker << QString();
        QTest::newRow("complete on") << Row("5.0", "1.00", "0", "10", OutputOnMarker) << OutputOnMarker
                                     << OutputOffMarker;
        QTest::newRow("complete off") << Row("5.0", "1.00", "0", "10", OutputOffMarker) << OutputOffMarker
                                      << OutputOnMarker;
        QTest::newRow("complete without marker") << Row("5.0", "1.00", "0", "10") << OutputOnMarker
                                                 << OutputOffMarker;
        QTest::newRow("time only is a step") << Row("", "", "1", "") << OutputOnMarker << QString();
        QTest::newRow("zeros lose marker") << Row("0.0", "0.00", "0", "0", OutputOffMarker) << QString()
                                           << OutputOnMarker;
        QTest::newRow("incomplete clears") << Row("5.0", "", "1", "0", OutputOffMarker) << OutputOffMarker
                                           << QString();
    }
    void markers()
    {
        QFETCH(StepRow, row);
        QFETCH(QString, ensured);
        QFETCH(QString, toggled);
        StepRow a = row;
        EnsureOutputMarker(a);
        QCOMPARE(a[OutputColumn], ensured);
        StepRow b = row;
        ToggleOutputMarker(b);
        QCOMPARE(b[OutputColumn], toggled);
    }

    void checkStepTable_data()
    {
        QTest::addColumn<QString>("volts");
        QTest::addColumn<QString>("amps");
        QTest::addColumn<bool>("voltageValid");
        QTest::addColumn<bool>("currentValid");
        QTest::newRow("inside") << "12.0" << "1.00" << true << true;
        QTest::newRow("at the limits") << "15.0" << "2.50" << true << true;
        QTest::newRow("zero volts valid") << "0.0" << "1.00" << true << true;
        QTest::newRow("zero current red") << "5.0" << "0.00" << true << false;
        QTest::newRow("above UVL red") << "15.1" << "1.00" << false << true;
        QTest::newRow("above UCL red") << "5.0" << "2.51" << true << false;
        QTest::newRow("negative volts red") << "-1.0" << "1.00" << false << true;
    }
    void checkStepTable()
    {
        QFETCH(QString, volts);
        QFETCH(QString, amps);
        QFETCH(bool, voltageValid);
        QFETCH(bool, currentValid);
        const QList<StepRowCheck> checks = CheckStepTable({Row(volts, amps, "0", "5", OutputOnMarker)}, 15.0f, 2.5f);
        QCOMPARE(checks.size(), 1);
        QCOMPARE(checks[0].voltageValid, voltageValid);
        QCOMPARE(checks[0].currentValid, currentValid);
        QCOMPARE(StepCheckColour(checks[0], VoltageColumn), voltageValid ? StepValidColour : StepInvalidColour);
        QCOMPARE(StepCheckColour(checks[0], CurrentColumn), currentValid ? StepValidColour : StepInvalidColour);
        for (int c : {int(MinuteColumn), int(SecondColumn), int(OutputColumn)})
            QCOMPARE(StepCheckColour(checks[0], c), StepValidColour);
    }

    void checkStopsAtFirstRowWithoutTime()
    {
        const StepRows rows = {Row("1.0", "1.00", "0", "5"), Row("99.0", "0.00", "0", "0"), Row("99.0", "9.00", "1", "0")};
        QCOMPARE(CheckStepTable(rows, 15, 2.5).size(), 1);
        QCOMPARE(StepCount(rows), 1);
    }

    void stepTimes_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("1 min 30 s") << "1" << "30" << qint64(90000);
        QTest::newRow("empty") << "" << "" << qint64(0);
        QTest::newRow("negative never") << "-1" << "-30" << qint64(0);
        QTest::newRow("negative minutes") << "-1" << "30" << qint64(30000);
        QTest::newRow("beyond maxima") << "20000" << "75" << qint64(9999) * 60000 + 59000;
    }
    void stepTimes()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(qint64, ms);
        QCOMPARE(StepDurationMs(Row("1.0", "1.00", minutes, seconds)), ms);
    }

    void moveEditor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toColumn");
        QTest::newRow("left") << int(Qt::Key_Left) << 3 << 2 << 3 << 1;
        QTest::newRow("left stops at voltage") << int(Qt::Key_Left) << 3 << 1 << 3 << 1;
        QTest::newRow("right stops at seconds") << int(Qt::Key_Right) << 3 << 4 << 3 << 4;
        QTest::newRow("up stops at step 1") << int(Qt::Key_Up) << 0 << 2 << 0 << 2;
        QTest::newRow("down") << int(Qt::Key_Down) << 0 << 2 << 1 << 2;
        QTest::newRow("down stops at last") << int(Qt::Key_Down) << 19 << 2 << 19 << 2;
    }
    void moveEditor()
    {
        QFETCH(int, key);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, toRow);
        QFETCH(int, toColumn);
        QVERIFY(MoveStepCell(key, 20, &row, &column));
        QCOMPARE(row, toRow);
        QCOMPARE(column, toColumn);
        QVERIFY(!MoveStepCell(Qt::Key_A, 20, &row, &column));
    }

    void cycleText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "2" << "2";
        QTest::newRow("5000 becomes 999") << "5000" << "999";
        QTest::newRow("endless") << "0" << "0";
        QTest::newRow("endless 0.0") << "0.0" << "0";
        // Below 1 is a single pass: endless only for a typed 0.
        QTest::newRow("garbage") << "abc" << "1";
        QTest::newRow("empty") << "" << "1";
        QTest::newRow("negative") << "-4" << "1";
        QTest::newRow("below one") << "0.4" << "1";
        QTest::newRow("fraction") << "2.4" << "2";
        QTest::newRow("comma") << "2,6" << "3";
    }
    void cycleText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QCOMPARE(CycleText(typed), shown);
    }

    void clampSentValues_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("limit");
        QTest::addColumn<float>("sent");
        QTest::newRow("inside") << 12.5f << 16.0f << 12.5f;
        QTest::newRow("above limit") << 30.0f << 16.0f << 16.0f;
        QTest::newRow("negative") << -2.0f << 16.0f << 0.0f;
        QTest::newRow("no limit known") << 5.0f << 0.0f << 0.0f;
    }
    void clampSentValues()
    {
        QFETCH(float, value);
        QFETCH(float, limit);
        QFETCH(float, sent);
        QCOMPARE(ClampStepValue(value, limit), sent);
    }
};

QTEST_GUILESS_MAIN(TestStepsTable)
#include "test_steps_table.moc"
