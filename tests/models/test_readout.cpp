// Readout texts, the two-tick tolerance of the poll and the glyph strokes of
// the LCD rows.
#include "common/lcd_glyphs.h"
#include "single/session/readout.h"

#include <QtTest>

Q_DECLARE_METATYPE(GlyphStroke)

namespace {

GlyphStroke line(double x1, double y1, double x2, double y2)
{
    return {GlyphStroke::Line, {x1, y1}, {x2, y2}};
}
GlyphStroke box(double x1, double y1, double x2, double y2)
{
    return {GlyphStroke::Box, {x1, y1}, {x2, y2}};
}
GlyphStroke dot(double x, double y)
{
    return {GlyphStroke::Dot, {x, y}, {x, y}};
}

bool sameStroke(const GlyphStroke& a, const GlyphStroke& b)
{
    auto near = [](QPointF p, QPointF q) { return qAbs(p.x() - q.x()) < 1e-9 && qAbs(p.y() - q.y()) < 1e-9; };
    return a.kind == b.kind && near(a.from, b.from) && near(a.to, b.to);
}

// Left x of every digit cell in a list of strokes, in drawing order. Cells
// start at 1 + 9k and every stroke lies between a cell's L and R.
QList<double> glyphLefts(const QList<GlyphStroke>& strokes)
{
    QList<double> lefts;
    for (const GlyphStroke& s : strokes) {
        if (s.kind == GlyphStroke::Dot)
            continue;
        const double cell = 1 + 9 * std::floor((std::min(s.from.x(), s.to.x()) - 1) / 9);
        if (lefts.isEmpty() || lefts.last() != cell)
            lefts.append(cell);
    }
    return lefts;
}

} // namespace

class TestReadout : public QObject {
    Q_OBJECT
private slots:
    void readingTexts_data();
    void readingTexts();
    void plainDecimalText_data();
    void plainDecimalText();
    void oneInvalidTickBetweenValidOnesChangesNothing();
    void twoInvalidTicksMarkTheTextsInvalid();
    void lcdHiddenOnlyWhenNewestSampleIsNegative();
    void digitGlyphs_data();
    void digitGlyphs();
    void rowStrokes_data();
    void rowStrokes();
};

// Decoded reading -> texts, power, row texts and the mode label.
void TestReadout::readingTexts_data()
{
    QTest::addColumn<double>("volts");
    QTest::addColumn<double>("amps");
    QTest::addColumn<bool>("cv");
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("modeLabel");

    QTest::newRow("12.34 V 1.234 A cut to 15.22")
        << 12.34 << 1.234 << true << "12.34" << "1.234" << "15.22756"
        << QStringList{"12.34", "1.234", "15.220"} << 0;
    QTest::newRow("whole power 10 -> 0010")
        << 5.0 << 2.0 << true << "5.00" << "2.000" << "0010"
        << QStringList{" 5.00", "2.000", "0010"} << 0;
    QTest::newRow("regulation CC") << 1.5 << 0.25 << false << "1.50" << "0.250" << "0.375"
                                   << QStringList{" 1.50", "0.250", "0.375"} << 1;
    QTest::newRow("zero output") << 0.0 << 0.0 << true << "0.00" << "0.000" << "0000"
                                 << QStringList{" 0.00", "0.000", "0000"} << 0;
    QTest::newRow("tiny power, no exponent") << 0.01 << 0.001 << false << "0.01" << "0.001"
                                             << "0.00001" << QStringList{" 0.01", "0.001", "0000"} << 1;
    QTest::newRow("full range 36 V 2.2 A") << 36.0 << 2.2 << true << "36.00" << "2.200" << "79.2"
                                           << QStringList{"36.00", "2.200", "79.200"} << 0;
    QTest::newRow("80 W") << 16.0 << 5.0 << false << "16.00" << "5.000" << "0080"
                          << QStringList{"16.00", "5.000", "0080"} << 1;
}

void TestReadout::readingTexts()
{
    QFETCH(double, volts);
    QFETCH(double, amps);
    QFETCH(bool, cv);
    QFETCH(QString, voltage);
    QFETCH(QString, current);
    QFETCH(QString, power);
    QFETCH(QStringList, rows);
    QFETCH(int, modeLabel);

    ReadoutState state;
    const ReadoutAction action = state.validReading(volts, amps, cv);
    QCOMPARE(ReadoutVoltageText(state), voltage);
    QCOMPARE(ReadoutCurrentText(state), current);
    QCOMPARE(ReadoutPowerText(state), power);
    QCOMPARE(state.constantVoltage(), cv);
    QVERIFY(state.hadReading());
    QVERIFY(action.redraw);
    QVERIFY(action.toggleLight);
    QVERIFY(action.showLcd);
    QVERIFY(!action.hideLight && !action.hideLcd);
    QCOMPARE(action.modeLabel, modeLabel);

    const auto rowTexts = ReadoutRowTexts(ReadoutVoltageText(state), ReadoutCurrentText(state), ReadoutPowerText(state));
    QCOMPARE(QStringList(rowTexts.begin(), rowTexts.end()), rows);
}

void TestReadout::plainDecimalText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("product keeps its digits") << 12.34 * 1.234 << "15.22756";
    QTest::newRow("15 significant digits") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("whole") << 10.0 << "10";
    QTest::newRow("small, no exponent") << 1.5e-7 << "0.00000015";
    QTest::newRow("large, no exponent") << 1.25e17 << "125000000000000000";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -2.5 << "-2.5";
}

void TestReadout::plainDecimalText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(PlainDecimalText(value), text);
}

void TestReadout::oneInvalidTickBetweenValidOnesChangesNothing()
{
    ReadoutState state;
    state.validReading(12.34, 1.234, true);
    const ReadoutAction bad = state.invalidReading(true);
    QVERIFY(bad.nothing());
    QCOMPARE(ReadoutVoltageText(state), QString("12.34"));
    QCOMPARE(ReadoutCurrentText(state), QString("1.234"));
    QCOMPARE(ReadoutPowerText(state), QString("15.22756"));
    QVERIFY(!state.hadReading());

    const ReadoutAction good = state.validReading(12.35, 1.234, false);
    QVERIFY(good.redraw);
    QCOMPARE(good.modeLabel, 1);
    QVERIFY(state.hadReading());
    // The tolerance starts again after every valid reading.
    QVERIFY(state.invalidReading(true).nothing());
    QCOMPARE(ReadoutVoltageText(state), QString("12.35"));
}

void TestReadout::twoInvalidTicksMarkTheTextsInvalid()
{
    ReadoutState state;
    state.validReading(5.0, 2.0, true);
    state.invalidReading(false);
    const ReadoutAction second = state.invalidReading(false);
    QCOMPARE(ReadoutVoltageText(state), QString("-1"));
    QCOMPARE(ReadoutCurrentText(state), QString("-1"));
    QVERIFY(second.hideLight);
    QVERIFY(!second.hideLcd);
    QVERIFY(!second.redraw && !second.toggleLight && !second.showLcd && second.modeLabel < 0);
    QVERIFY(!state.hadReading());
    QCOMPARE(state.constantVoltage(), true);   // the last valid regulation state stays

    // Before any reading there is nothing to tolerate: the first bad tick counts.
    ReadoutState fresh;
    QVERIFY(fresh.invalidReading(false).hideLight);
    QCOMPARE(ReadoutVoltageText(fresh), QString("-1"));
}

void TestReadout::lcdHiddenOnlyWhenNewestSampleIsNegative()
{
    ReadoutState state;
    state.validReading(5.0, 2.0, true);
    QVERIFY(state.invalidReading(true).nothing());           // first bad tick: tolerated
    QVERIFY(!state.invalidReading(false).hideLcd);            // sample not yet marked
    const ReadoutAction third = state.invalidReading(true);   // sample now negative
    QVERIFY(third.hideLcd);
    QVERIFY(third.hideLight);
}

void TestReadout::digitGlyphs_data()
{
    QTest::addColumn<QChar>("digit");
    QTest::addColumn<QList<GlyphStroke>>("strokes");
    // Cell at (1, 1): L 1, R 6, T 1, M 6, B 11.
    QTest::newRow("0 is a box") << QChar('0') << QList<GlyphStroke>{box(1, 1, 6, 11)};
    QTest::newRow("1") << QChar('1') << QList<GlyphStroke>{line(6, 1, 6, 11)};
    QTest::newRow("2") << QChar('2') << QList<GlyphStroke>{line(1, 1, 6, 1), line(1, 6, 6, 6), line(1, 11, 6, 11),
                                                          line(6, 1, 6, 6), line(1, 6, 1, 11)};
    QTest::newRow("4") << QChar('4') << QList<GlyphStroke>{line(1, 1, 1, 6), line(1, 6, 6, 6), line(6, 1, 6, 11)};
    QTest::newRow("6") << QChar('6') << QList<GlyphStroke>{box(1, 6, 6, 11), line(1, 1, 1, 6), line(1, 1, 6, 1)};
    QTest::newRow("8") << QChar('8') << QList<GlyphStroke>{box(1, 1, 6, 11), line(1, 6, 6, 6)};
    QTest::newRow("9") << QChar('9') << QList<GlyphStroke>{box(1, 1, 6, 6), line(6, 6, 6, 11), line(1, 11, 6, 11)};
    QTest::newRow("letter has none") << QChar('A') << QList<GlyphStroke>{};
}

void TestReadout::digitGlyphs()
{
    QFETCH(QChar, digit);
    QFETCH(QList<GlyphStroke>, strokes);
    const QList<GlyphStroke> got = DigitStrokes(digit, 1, 1);
    QCOMPARE(got.size(), strokes.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(sameStroke(got[i], strokes[i]), qPrintable(QString("stroke %1").arg(i)));
}

void TestReadout::rowStrokes_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<double>("top");
    QTest::addColumn<QList<double>>("lefts");
    QTest::addColumn<QList<GlyphStroke>>("dots");

    QTest::newRow("12.34") << "12.34" << 1.0 << QList<double>{1, 10, 19, 28} << QList<GlyphStroke>{dot(16.7, 11)};
    QTest::newRow("1.234") << "1.234" << 16.0 << QList<double>{1, 10, 19, 28} << QList<GlyphStroke>{dot(7.7, 26)};
    QTest::newRow("fifth digit outside") << "15.220" << 31.0 << QList<double>{1, 10, 19, 28, 37}
                                         << QList<GlyphStroke>{dot(16.7, 41)};
    QTest::newRow("leading space") << " 5.00" << 1.0 << QList<double>{10, 19, 28} << QList<GlyphStroke>{dot(16.7, 11)};
    QTest::newRow("comma is a dot, minus skipped") << "   -1,5" << 1.0 << QList<double>{28, 37}
                                                   << QList<GlyphStroke>{dot(34.7, 11)};
}

void TestReadout::rowStrokes()
{
    QFETCH(QString, row);
    QFETCH(double, top);
    QFETCH(QList<double>, lefts);
    QFETCH(QList<GlyphStroke>, dots);

    const QList<GlyphStroke> strokes = RowStrokes(row, top);
    QCOMPARE(glyphLefts(strokes), lefts);
    QList<GlyphStroke> gotDots;
    for (const GlyphStroke& s : strokes) {
        if (s.kind == GlyphStroke::Dot)
            gotDots.append(s);
        else
            QVERIFY(s.from.y() >= top && s.to.y() <= top + 10);
    }
    QCOMPARE(gotDots.size(), dots.size());
    for (qsizetype i = 0; i < dots.size(); ++i)
        QVERIFY(sameStroke(gotDots[i], dots[i]));
}

QTEST_GUILESS_MAIN(TestReadout)
#include "test_readout.moc"
