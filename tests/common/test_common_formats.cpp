#include <QLocale>
#include <QRegularExpression>
#include <QTest>

#include "common/number_format.h"
#include "common/parse_unit_value.h"

class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void parseUnitValue_data();
    void parseUnitValue();
    void formatNumber_data();
    void formatNumber();
    void formatNumberOfHugeValues();
    void shortestText_data();
    void shortestText();
    void localeNeverChangesThePoint();
    void stamp();
};

void TestHelpers::parseUnitValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("expected");
    QTest::newRow("volts") << "12.5V" << 12.5f;
    QTest::newRow("lower-case unit") << "12.5v" << 12.5f;
    QTest::newRow("reply with blanks and CR") << " 1250\r" << 1250.0f;
    QTest::newRow("line end CR LF") << "0042\r\n" << 42.0f;
    QTest::newRow("amps") << "0.25A" << 0.25f;
    QTest::newRow("watts") << "80W" << 80.0f;
    QTest::newRow("seconds") << "120S" << 120.0f;
    QTest::newRow("hours suffix is not removed") << "2h" << 0.0f;
    QTest::newRow("minutes suffix is not removed") << "5M" << 0.0f;
    QTest::newRow("empty") << "" << 0.0f;
    QTest::newRow("not a number") << "abc" << 0.0f;
    QTest::newRow("every unit letter removed") << "1V2" << 12.0f;
    QTest::newRow("OK is not a number") << "OK" << 0.0f;
    QTest::newRow("negative") << "-1" << -1.0f;
    QTest::newRow("comma is no decimal point") << "1,5" << 0.0f;
    // Text that converts to no finite number counts as not converting.
    QTest::newRow("inf") << "inf" << 0.0f;
    QTest::newRow("INF with unit") << " INFV" << 0.0f;
    QTest::newRow("negative infinity") << "-inf" << 0.0f;
    QTest::newRow("infinity") << "infinity" << 0.0f;
    QTest::newRow("nan") << "nan" << 0.0f;
    QTest::newRow("overflows a double") << "1e999" << 0.0f;
    QTest::newRow("overflows a float") << "1e39" << 0.0f;
    QTest::newRow("largest float") << "3.4e38" << 3.4e38f;
}

void TestHelpers::parseUnitValue()
{
    QFETCH(QString, text);
    QFETCH(float, expected);
    QCOMPARE(ParseUnitValue(text), expected);
}

void TestHelpers::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("volts x100, four digits") << 1250.0 << "0000" << "1250";
    QTest::newRow("100 V x100 is written in full") << 10000.0 << "0000" << "10000";
    QTest::newRow("0.004 V x100") << 0.4 << "0000" << "0000";
    QTest::newRow("dwell three digits") << 5.0 << "000" << "005";
    QTest::newRow("transit two digits") << 3.0 << "00" << "03";
    QTest::newRow("id two digits") << 7.0 << "00" << "07";
    QTest::newRow("plain 0") << 12.6 << "0" << "13";
    QTest::newRow("0.0") << 2.25 << "0.0" << "2.3";
    QTest::newRow("0.00") << 12.34 << "0.00" << "12.34";
    QTest::newRow("0.000") << 1.2345 << "0.000" << "1.235";
    QTest::newRow("00.0") << 5.0 << "00.0" << "05.0";
    QTest::newRow("00.0 wider") << 123.45 << "00.0" << "123.5";
    QTest::newRow("unit V") << 13.0 << "0.0V" << "13.0V";
    QTest::newRow("unit A") << 1.5 << "0.00A" << "1.50A";
    QTest::newRow("unit whole V") << 27.0 << "0V" << "27V";
    QTest::newRow("unit 0.0A") << 5.0 << "0.0A" << "5.0A";
    QTest::newRow("watts") << 80.4 << "0W" << "80W";
    QTest::newRow("seconds") << 7200.0 << "0S" << "7200S";
    QTest::newRow("negative") << -1.0 << "0.00" << "-1.00";
    QTest::newRow("negative rounding to zero") << -0.001 << "0.00" << "0.00";
    QTest::newRow("rounding carries") << 9.999 << "0.00" << "10.00";
    QTest::newRow("a stored half rounds up") << 2.675 << "0.00" << "2.68";
}

void TestHelpers::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(FormatNumber(value, pattern), expected);

    // A value rounded for a reading shows the same text and is the number
    // that text reads back as, so numbers and texts never disagree.
    const qsizetype point = pattern.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(pattern.lastIndexOf(u'0') - point);
    const double rounded = RoundToDecimals(value, decimals);
    QCOMPARE(FormatNumber(rounded, pattern), expected);
    QString digits = expected;
    while (!digits.isEmpty() && digits.back().isLetter())
        digits.chop(1);
    QCOMPARE(rounded, digits.toDouble());
}

// Scaling for the decimals must not overflow into "inf" (found by fuzzing):
// the value is written in full with its decimals and reads back the same.
void TestHelpers::formatNumberOfHugeValues()
{
    const QRegularExpression shape(QStringLiteral(R"(^-?[0-9]{300,}\.[0-9]{2,3}V?$)"));
    for (const auto& [value, pattern] : {std::pair{-2.5e306, "0.00"}, std::pair{1.5e308, "0.000V"},
                                         std::pair{1.7976931348623157e308, "0.00"}}) {
        const QString text = FormatNumber(value, QLatin1String(pattern));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text.left(40)));
        QCOMPARE(QString(text).remove(u'V').toDouble(), value);
    }
}

void TestHelpers::shortestText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 3.0f << "3";
    QTest::newRow("no thousands separator") << 12340.0f << "12340";
    QTest::newRow("half") << 0.5f << "0.5";
    QTest::newRow("2.2") << 2.2f << "2.2";
    QTest::newRow("seven digits") << 15.22756f << "15.22756";
    QTest::newRow("cut to seven digits") << 15.2275612f << "15.22756";
    QTest::newRow("sum error hidden") << (0.1f + 0.2f) << "0.3";
    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("negative") << -1.25f << "-1.25";
    QTest::newRow("small") << 0.004f << "0.004";
    QTest::newRow("large") << 1.0e9f << "1000000000";
}

void TestHelpers::shortestText()
{
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(ShortestText(value), expected);
}

void TestHelpers::localeNeverChangesThePoint()
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(FormatNumber(12.5, "0.0V"), QString("12.5V"));
    QCOMPARE(ShortestText(2.5f), QString("2.5"));
    QCOMPARE(ParseUnitValue("12.5V"), 12.5f);
    QLocale::setDefault(saved);
}

void TestHelpers::stamp()
{
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    QCOMPARE(FormatStamp(t), QString("20260304-050607"));
    QCOMPARE(FormatStamp(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), QString("20261231-235959"));
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "test_common_formats.moc"
