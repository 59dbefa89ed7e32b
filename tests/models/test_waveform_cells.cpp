// The waveform tables' cell rules: the in-place editor's change and close
// rules, clamps, which cells take an editor, and how keys move it.
#include <QTest>

#include "single/session/waveform_tables.h"
#include "single/session/waveform_upload.h"

Q_DECLARE_METATYPE(std::optional<CellPosition>)

class TestWaveformCells : public QObject {
    Q_OBJECT
private slots:
    void editWhileTyping_data();
    void editWhileTyping();
    void typedKeyByKey_data();
    void typedKeyByKey();
    void editorCloses_data();
    void editorCloses();
    void cellValue();
    void editableCells();
    void keyMoves_data();
    void keyMoves();
    void fillAndClearKeepTitles();
    void uploadPlan();
};

void TestWaveformCells::editWhileTyping_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("ratedV");
    QTest::addColumn<QString>("expected");
    // Voltage row: decimals in progress stay as typed.
    QTest::newRow("volt point kept") << 0 << 1 << "12." << 0.f << "12.";
    QTest::newRow("volt comma kept") << 0 << 1 << "12," << 0.f << "12,";
    QTest::newRow("volt trailing zero kept") << 0 << 1 << "12.0" << 0.f << "12.0";
    QTest::newRow("volt decimals kept") << 0 << 1 << "12.05" << 0.f << "12.05";
    QTest::newRow("volt lone point") << 0 << 1 << "." << 0.f << ".";
    QTest::newRow("volt unit dropped") << 0 << 1 << "12.5V" << 0.f << "12.5";
    QTest::newRow("volt junk is 0") << 0 << 1 << "abc" << 0.f << "0";
    QTest::newRow("volt empty stays") << 0 << 1 << "" << 0.f << "";
    QTest::newRow("volt above 600") << 0 << 1 << "700" << 0.f << "600";
    QTest::newRow("volt above rating") << 0 << 1 << "20" << 16.f << "16";
    QTest::newRow("volt above rating, decimals") << 0 << 1 << "16.5" << 16.f << "16";
    QTest::newRow("volt at rating") << 0 << 1 << "16" << 16.f << "16";
    QTest::newRow("volt negative") << 0 << 1 << "-3" << 0.f << "0";
    QTest::newRow("volt exponent") << 0 << 1 << "1e3" << 36.f << "36";
    // Numbers still being typed stay as typed.
    QTest::newRow("volt lone minus") << 0 << 1 << "-" << 16.f << "-";
    QTest::newRow("volt minus zero point") << 0 << 1 << "-0." << 16.f << "-0.";
    QTest::newRow("volt open exponent") << 0 << 1 << "1e" << 16.f << "1e";
    QTest::newRow("volt open exponent sign") << 0 << 1 << "1e-" << 16.f << "1e-";
    // Dwell row: whole numbers; a fraction stays in the editor as typed.
    QTest::newRow("dwell point kept while typing") << 0 << 2 << "12." << 16.f << "12.";
    QTest::newRow("dwell 700") << 0 << 2 << "700" << 16.f << "600";
    QTest::newRow("dwell not clamped to rating") << 0 << 2 << "30" << 16.f << "30";
    QTest::newRow("dwell -3") << 0 << 2 << "-3" << 16.f << "0";
    QTest::newRow("dwell leading zero") << 0 << 2 << "05" << 16.f << "5";
    // Transit row.
    QTest::newRow("transit 25") << 1 << 1 << "25" << 16.f << "20";
    QTest::newRow("transit 7") << 1 << 1 << "7" << 16.f << "7";
    QTest::newRow("transit -3") << 1 << 1 << "-3" << 16.f << "0";
    QTest::newRow("transit empty") << 1 << 1 << "" << 16.f << "";
}

void TestWaveformCells::editWhileTyping()
{
    QFETCH(int, grid);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(float, ratedV);
    QFETCH(QString, expected);
    QCOMPARE(EditCell(grid, row, text, ratedV).editorText, expected);
}

void TestWaveformCells::typedKeyByKey_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("closed");
    QTest::addColumn<bool>("rounded");
    QTest::newRow("12.05 V") << 1 << "12.05" << "12.05" << "12.05" << "12.05" << false;
    QTest::newRow("12,5 V") << 1 << "12,5" << "12,5" << "12,5" << "12.5" << false;
    QTest::newRow("12, V") << 1 << "12," << "12," << "12," << "12" << false;
    QTest::newRow("0.5 V") << 1 << "0.5" << "0.5" << "0.5" << "0.5" << false;
    // A sign typed first is kept: negative becomes 0, never "03".
    QTest::newRow("-3 V") << 1 << "-3" << "0" << "0" << "0" << false;
    QTest::newRow("-5 V") << 1 << "-5" << "0" << "0" << "0" << false;
    QTest::newRow("-0.5 V") << 1 << "-0.5" << "0" << "0" << "0" << false;
    QTest::newRow("lone - V") << 1 << "-" << "-" << "0" << "0" << false;
    // An exponent typed digit by digit: 1e9 is above the rating, never "09".
    QTest::newRow("1e9 V") << 1 << "1e9" << "16" << "16" << "16" << false;
    QTest::newRow("1e V") << 1 << "1e" << "1e" << "1" << "1" << false;
    QTest::newRow("1e1 V") << 1 << "1e1" << "10" << "10" << "10" << false;
    // Time cells: a fraction is rounded (and said), never run together.
    QTest::newRow("dwell 12.") << 2 << "12." << "12." << "12" << "12" << false;
    QTest::newRow("dwell 12.7") << 2 << "12.7" << "12.7" << "13" << "13" << true;
    QTest::newRow("dwell 12,5") << 2 << "12,5" << "12,5" << "12" << "12" << true;
    QTest::newRow("dwell -3") << 2 << "-3" << "0" << "0" << "0" << false;
    QTest::newRow("dwell 1e9") << 2 << "1e9" << "600" << "600" << "600" << false;
}

// Each key gives the editor's text plus that key, through the change rule,
// as typing into the editor does.
void TestWaveformCells::typedKeyByKey()
{
    QFETCH(int, row);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, cell);
    QFETCH(QString, closed);
    QFETCH(bool, rounded);
    CellEdit edit;
    for (QChar key : keys)
        edit = EditCell(PresetGrid, row, edit.editorText + key, 16);
    QCOMPARE(edit.editorText, shown);
    QCOMPARE(edit.cellText, cell);
    QCOMPARE(edit.rounded, rounded);
    QCOMPARE(FinishCellText(PresetGrid, row, edit.editorText, 16), closed);
}

void TestWaveformCells::editorCloses_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("volt leading zero") << 0 << 1 << "012" << "12";
    QTest::newRow("volt trailing point") << 0 << 1 << "12." << "12";
    QTest::newRow("volt empty stays empty") << 0 << 1 << "" << "";
    QTest::newRow("volt above rating") << 0 << 1 << "30" << "27";
    QTest::newRow("dwell half to even down") << 0 << 2 << "12.5" << "12";
    QTest::newRow("dwell half to even up") << 0 << 2 << "13.5" << "14";
    QTest::newRow("transit comma") << 1 << 1 << "7,6" << "8";
    QTest::newRow("transit above") << 1 << 1 << "99" << "20";
}

void TestWaveformCells::editorCloses()
{
    QFETCH(int, grid);
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(FinishCellText(grid, row, text, 27), expected);
}

void TestWaveformCells::cellValue()
{
    QCOMPARE(CellValue(QStringLiteral("12,")), 12.0f);
    QCOMPARE(CellValue(QStringLiteral("12,5")), 12.5f);
    QCOMPARE(CellValue(QStringLiteral(" 3.3V ")), 3.3f);
    QCOMPARE(CellValue(QStringLiteral("x")), 0.0f);
    QCOMPARE(RoundHalfEven(12.5), 12);
    QCOMPARE(RoundHalfEven(13.5), 14);
    QCOMPARE(RoundHalfEven(-0.5), 0);
    QCOMPARE(RoundHalfEven(1e30), 1000000000);
}

void TestWaveformCells::editableCells()
{
    // Preset table: no editor on the title row nor on the row titles.
    for (int c = 0; c < 4; ++c)
        QVERIFY(!CellEditable(PresetGrid, 0, c));
    QVERIFY(!CellEditable(PresetGrid, 1, 0));
    QVERIFY(!CellEditable(PresetGrid, 2, 0));
    QVERIFY(CellEditable(PresetGrid, 1, 1));
    QVERIFY(CellEditable(PresetGrid, 2, 3));
    QVERIFY(!CellEditable(PresetGrid, 3, 1));
    // Transit table: every time cell, never a pair name.
    for (int c = 0; c < 6; ++c) {
        QVERIFY(!CellEditable(TransitGrid, 0, c));
        QVERIFY(CellEditable(TransitGrid, 1, c));
    }
    QVERIFY(!CellEditable(TransitGrid, 1, 6));
    QVERIFY(!CellEditable(TransitGrid, -1, 0));
}

void TestWaveformCells::keyMoves_data()
{
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<std::optional<CellPosition>>("expected");
    using P = std::optional<CellPosition>;
    QTest::newRow("up from dwell") << 0 << 2 << 2 << int(Qt::Key_Up) << P(CellPosition{1, 2});
    QTest::newRow("up from voltage stays") << 0 << 1 << 2 << int(Qt::Key_Up) << P();
    QTest::newRow("down from voltage") << 0 << 1 << 3 << int(Qt::Key_Down) << P(CellPosition{2, 3});
    QTest::newRow("down from dwell stays") << 0 << 2 << 3 << int(Qt::Key_Down) << P();
    QTest::newRow("right") << 0 << 1 << 1 << int(Qt::Key_Right) << P(CellPosition{1, 2});
    QTest::newRow("enter") << 0 << 2 << 2 << int(Qt::Key_Return) << P(CellPosition{2, 3});
    QTest::newRow("keypad enter") << 0 << 2 << 1 << int(Qt::Key_Enter) << P(CellPosition{2, 2});
    QTest::newRow("enter wraps to dwell row") << 0 << 1 << 3 << int(Qt::Key_Return) << P(CellPosition{2, 1});
    QTest::newRow("right at the last dwell stays") << 0 << 2 << 3 << int(Qt::Key_Right) << P();
    QTest::newRow("left") << 0 << 2 << 3 << int(Qt::Key_Left) << P(CellPosition{2, 2});
    QTest::newRow("left not onto row titles") << 0 << 1 << 1 << int(Qt::Key_Left) << P();
    QTest::newRow("transit right") << 1 << 1 << 4 << int(Qt::Key_Right) << P(CellPosition{1, 5});
    QTest::newRow("transit right at end") << 1 << 1 << 5 << int(Qt::Key_Return) << P();
    QTest::newRow("transit left to column 0") << 1 << 1 << 1 << int(Qt::Key_Left) << P(CellPosition{1, 0});
    QTest::newRow("transit left at 0") << 1 << 1 << 0 << int(Qt::Key_Left) << P();
    QTest::newRow("transit up") << 1 << 1 << 2 << int(Qt::Key_Up) << P();
    QTest::newRow("other key") << 0 << 1 << 1 << int(Qt::Key_A) << P();
}

void TestWaveformCells::keyMoves()
{
    QFETCH(int, grid);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(std::optional<CellPosition>, expected);
    QCOMPARE(MoveCell(grid, {row, column}, key), expected);
}

void TestWaveformCells::fillAndClearKeepTitles()
{
    WaveformTables t = WaveformTables::withTitles();
    const WaveformTables titles = t;
    const float volts[3] = {5.0f, 12.5f, 3.3f};
    const int dwell[3] = {5, 6, 7};
    const int transit[6] = {1, 2, 3, 4, 5, 6};
    t.fill(volts, dwell, transit);
    QCOMPARE(t.presets[PresetVoltageCell(1)], QStringLiteral("12.5"));
    QCOMPARE(t.presets[PresetVoltageCell(2)], QStringLiteral("3.3"));
    QCOMPARE(t.presets[PresetDwellCell(2)], QStringLiteral("7"));
    QCOMPARE(t.transits[TransitTimeCell(5)], QStringLiteral("6"));
    t.clearValues();
    QCOMPARE(t.presets, titles.presets);
    QCOMPARE(t.transits, titles.transits);
    QCOMPARE(titles.presets[4], QStringLiteral("Voltage(V)"));
    QCOMPARE(titles.presets[8], QStringLiteral("Time(S)"));
    QCOMPARE(titles.presets[PresetLetterCell(2)], QStringLiteral("C"));
    QCOMPARE(titles.transits[TransitNameCell(3)], QStringLiteral("C-A"));
    QCOMPARE(TransitIndex(titles, QStringLiteral("A"), QStringLiteral("C")), 2);
    QCOMPARE(TransitIndex(titles, QStringLiteral("A"), QStringLiteral("A")), -1);
}

void TestWaveformCells::uploadPlan()
{
    WaveformTables t = WaveformTables::withTitles();
    const float volts[3] = {5.0f, 12.5f, 0.0f};
    const int dwell[3] = {5, 6, 30};
    const int transit[6] = {1, 2, 7, 4, 5, 20};
    t.fill(volts, dwell, transit);
    t.presets[PresetVoltageCell(2)] = QStringLiteral("12,"); // comma: 12 V, not 0 V

    QStringList transits;
    for (const PlannedExchange& e : UploadPlan(TransitTable, t))
        transits << e.command + e.parameter;
    QCOMPARE(transits, QStringList({"SDLT001", "SDLT102", "SDLT207", "SDLT304", "SDLT405", "SDLT520"}));

    QStringList presets;
    for (const PlannedExchange& e : UploadPlan(PresetTable, t))
        presets << e.command + e.parameter;
    QCOMPARE(presets, QStringList({"VOLT00500", "SSWT0005", "VOLT11250", "SSWT1006", "VOLT21200", "SSWT2030"}));

    QCOMPARE(UploadPauseSeconds(UploadPlan(TransitTable, t)), 0.2f + 6 * 0.1f);
    QCOMPARE(UploadPauseSeconds(UploadPlan(PresetTable, t)), 0.2f + 6 * 0.1f);
    QVERIFY(UploadAccepted(QStringLiteral("OK\r")));
    QVERIFY(!UploadAccepted(QStringLiteral("OK")));
    QVERIFY(!UploadAccepted(QStringLiteral("OK\rOK")));
}

QTEST_GUILESS_MAIN(TestWaveformCells)
#include "test_waveform_cells.moc"
