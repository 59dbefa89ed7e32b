// Pure logic of the data log: the log buffer, the sampling schedule, the
// chart segments, grid, coordinates and labels, and the scale corrections.
#include "common/log_buffer.h"
#include "single/session/readout.h"
#include "paint/log_chart.h"
#include "common/log_scales.h"
#include "single/session/sampling_schedule.h"

#include <QImage>
#include <QPainter>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// A log with `count` readings (12 V, 1 A) and the end marker after them.
LogBuffer filledLog(int count)
{
    LogBuffer log;
    for (int i = 0; i < count && i < LogCapacity; ++i)
        log[i] = {12.0f, 1.0f};
    return log;
}

ScaleTexts textsFrom(const QStringList& list)
{
    ScaleTexts t;
    for (int k = 0; k < ScaleComboCount; ++k)
        t[std::size_t(k)] = list.value(k);
    return t;
}

// Runs written as "first-last first-last ...".
QString runsText(const std::vector<LogRun>& runs)
{
    QStringList parts;
    for (const LogRun& r : runs)
        parts << QStringLiteral("%1-%2").arg(r.first).arg(r.last);
    return parts.join(u' ');
}

const QStringList defaults = {"40V", "0V", "5.0A", "0.0A", "200W", "0W", "0S", "120S"};

} // namespace

class TestLogLogic : public QObject {
    Q_OBJECT
private slots:
    void bufferShiftAndMarkers();
    void sampleFromReadout_data();
    void sampleFromReadout();
    void schedulePeriods_data();
    void schedulePeriods();
    void scheduleCatchesUp();
    void chartRuns_data();
    void chartRuns();
    void gridAndMapping();
    void labels();
    void scaleClick_data();
    void scaleClick();
    void normalizeEntry_data();
    void normalizeEntry();
    void reset();
    void roundSeconds();
    void paintDrawsCurvesOnlyWhenShown();
};

void TestLogLogic::bufferShiftAndMarkers()
{
    LogBuffer log;
    QCOMPARE(log.dataCount(), 0);
    QVERIFY(log[0].isEnd());

    // Samples move one place older per shift; the oldest falls off the end.
    for (int n = 0; n < LogCapacity + 5; ++n) {
        log.shift();
        log[0] = {float(n), 0.5f};
    }
    QCOMPARE(log.dataCount(), LogCapacity);
    QCOMPARE(log[0].voltage, float(LogCapacity + 4));
    QCOMPARE(log[LogCapacity - 1].voltage, 5.0f);
    QCOMPARE(log[3].power(), float(LogCapacity + 1) * 0.5f);

    // A marker hides everything older.
    log.markEnd(7);
    QCOMPARE(log.dataCount(), 7);
    QCOMPARE(log[7].current, LogEndMarker);
    log.markEnd();
    QCOMPARE(log.dataCount(), 0);

    // -1 is a tick without a reading: it is data, just not drawn.
    log[0] = {LogNoReading, LogNoReading};
    QVERIFY(!log[0].isEnd());
    QVERIFY(!log[0].hasReading());
}

void TestLogLogic::sampleFromReadout_data()
{
    // A reading as polls leave it: valid polls (volts, amperes), or that many
    // failed polls in a row after them.
    QTest::addColumn<QList<double>>("reading");
    QTest::addColumn<int>("failedPolls");
    QTest::addColumn<float>("voltage");
    QTest::addColumn<float>("current");
    QTest::newRow("reading") << QList<double>{12.34, 1.234} << 0 << 12.34f << 1.234f;
    QTest::newRow("at the supply's precision") << QList<double>{12.344999, 1.2345} << 0 << 12.34f << 1.235f;
    QTest::newRow("nothing polled yet") << QList<double>{} << 0 << -1.0f << -1.0f;
    QTest::newRow("one failed poll keeps it") << QList<double>{5.0, 2.0} << 1 << 5.0f << 2.0f;
    QTest::newRow("failed polls") << QList<double>{5.0, 2.0} << 2 << -1.0f << -1.0f;
    QTest::newRow("zero output") << QList<double>{0.0, 0.0} << 0 << 0.0f << 0.0f;
}

void TestLogLogic::sampleFromReadout()
{
    QFETCH(QList<double>, reading);
    QFETCH(int, failedPolls);
    QFETCH(float, voltage);
    QFETCH(float, current);
    ReadoutState state;
    if (!reading.isEmpty())
        state.validReading(reading[0], reading[1], true);
    for (int n = 0; n < failedPolls; ++n)
        state.invalidReading(false);
    const LogSample s = SampleOfReadout(state);
    QCOMPARE(s.voltage, voltage);
    QCOMPARE(s.current, current);
}

void TestLogLogic::schedulePeriods_data()
{
    QTest::addColumn<double>("start");    // clock at the restart
    QTest::addColumn<int>("ticksBefore"); // ticks already counted
    QTest::addColumn<float>("interval");
    QTest::addColumn<double>("now");
    QTest::addColumn<int>("period");
    // Tick n is due n intervals after the start (rounded to a whole second).
    QTest::newRow("late first tick") << 100.4 << 0 << 3.0f << 105.0 << 2900;
    QTest::newRow("on time") << 100.0 << 5 << 3.0f << 114.9 << 3000;
    QTest::newRow("exactly due is on time") << 100.0 << 5 << 3.0f << 115.0 << 3000;
    QTest::newRow("just late") << 100.0 << 5 << 3.0f << 115.01 << 2900;
    QTest::newRow("half second late") << 10.6 << 4 << 0.5f << 13.5 << 400;
    QTest::newRow("half second on time") << 10.6 << 4 << 0.5f << 12.9 << 500;
    QTest::newRow("start rounds up") << 99.5 << 0 << 60.0f << 99.9 << 60000;
    QTest::newRow("long run") << 0.0 << 100000 << 1.0f << 100000.5 << 900;
}

void TestLogLogic::schedulePeriods()
{
    QFETCH(double, start);
    QFETCH(int, ticksBefore);
    QFETCH(float, interval);
    QFETCH(double, now);
    QFETCH(int, period);
    SamplingSchedule s;
    s.restart(start);
    QCOMPARE(s.startSecond(), qint32(std::lround(start)));
    QCOMPARE(s.sampleCount(), 0);
    for (int n = 0; n < ticksBefore; ++n)
        s.nextPeriodMs(start, interval);
    QCOMPARE(s.nextPeriodMs(now, interval), period);
    QCOMPARE(s.sampleCount(), ticksBefore + 1);
}

void TestLogLogic::scheduleCatchesUp()
{
    // The timer's first period is 5 s while the samples are due every 3 s:
    // the timer runs 100 ms short per tick until it is on schedule, then
    // keeps the mean rate at exactly one sample per interval.
    SamplingSchedule s;
    s.restart(0.0);
    double now = InitialSamplingPeriodMs / 1000.0;
    int shortTicks = 0;
    for (int n = 0; n < 200; ++n) {
        const int period = s.nextPeriodMs(now, 3.0f);
        QVERIFY(period == 2900 || period == 3000);
        if (n < 50)
            shortTicks += period == 2900;
        now += period / 1000.0;
    }
    QCOMPARE(shortTicks, 50);
    QVERIFY(std::fabs(now - (s.dueSeconds(3.0f))) <= 0.1 + 1e-9);

    // Restarting counts from zero again.
    s.restart(now);
    QCOMPARE(s.sampleCount(), 0);
    QCOMPARE(s.nextPeriodMs(now + 3.0, 3.0f), 2900);
}

void TestLogLogic::chartRuns_data()
{
    QTest::addColumn<int>("filled");     // readings from index 0, then the marker
    QTest::addColumn<QList<int>>("gaps"); // indices turned into "no reading"
    QTest::addColumn<float>("interval");
    QTest::addColumn<int>("tMin");
    QTest::addColumn<int>("tLen");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("runs");
    // Segments 0..40 with 3 s: the last (40 -> 41) starts at the left edge.
    QTest::newRow("default window") << LogCapacity << QList<int>{} << 3.0f << 0 << 120 << true << "0-41";
    QTest::newRow("failed poll cuts one segment each side")
        << LogCapacity << QList<int>{5} << 3.0f << 0 << 120 << true << "0-4 6-41";
    QTest::newRow("two failed polls in a row") << LogCapacity << QList<int>{5, 6} << 3.0f << 0 << 120 << true
                                               << "0-4 7-41";
    QTest::newRow("newest not read yet") << LogCapacity << QList<int>{0} << 3.0f << 0 << 120 << true << "1-41";
    QTest::newRow("marker at 0: grid only") << 0 << QList<int>{} << 3.0f << 0 << 120 << true << "";
    QTest::newRow("marker after 10 samples") << 10 << QList<int>{} << 3.0f << 0 << 120 << true << "0-9";
    QTest::newRow("one sample draws nothing") << 1 << QList<int>{} << 3.0f << 0 << 120 << true << "";
    // The segment that enters from the right edge is drawn too.
    QTest::newRow("window 30..90") << LogCapacity << QList<int>{} << 3.0f << 30 << 60 << true << "9-31";
    QTest::newRow("window between samples") << LogCapacity << QList<int>{} << 60.0f << 30 << 10 << true << "0-1";
    QTest::newRow("half second") << LogCapacity << QList<int>{} << 0.5f << 0 << 10 << true << "0-21";
    QTest::newRow("whole log") << LogCapacity << QList<int>{} << 3.0f << 0 << 5400 << true << "0-1800";
    QTest::newRow("window beyond the data") << 100 << QList<int>{} << 3.0f << 600 << 120 << true << "";
    QTest::newRow("negative T.Min") << LogCapacity << QList<int>{} << 3.0f << -30 << 60 << true << "0-11";
    QTest::newRow("other tab shown") << LogCapacity << QList<int>{} << 3.0f << 0 << 120 << false << "";
}

void TestLogLogic::chartRuns()
{
    QFETCH(int, filled);
    QFETCH(QList<int>, gaps);
    QFETCH(float, interval);
    QFETCH(int, tMin);
    QFETCH(int, tLen);
    QFETCH(bool, shown);
    QFETCH(QString, runs);
    LogBuffer log = filledLog(filled);
    for (int g : gaps)
        log[g] = {LogNoReading, LogNoReading};
    LogScales s;
    s.TRight = tMin;
    s.TLeft = tMin + tLen;
    QCOMPARE(runsText(LogChartRuns(log, interval, s, shown)), runs);
}

void TestLogLogic::gridAndMapping()
{
    LogScales s;
    s.TRight = 30;
    s.TLeft = 90;
    const auto lines = LogGridLines(s);
    int centre = 0;
    for (const LogGridLine& g : lines) {
        const bool isCentre = (g.line.y1() == 5.0 && g.line.y2() == 5.0) || g.line.x1() == 60.0;
        QCOMPARE(g.colour, isCentre ? LogGridCentreColour : LogGridColour);
        centre += isCentre;
    }
    QCOMPARE(centre, 2);
    QCOMPARE(lines[0].line, QLineF(90, 1, 30, 1));   // horizontal across the window
    QCOMPARE(lines[9].line, QLineF(36, 0, 36, 10));  // first vertical, a tenth in from the right
    QCOMPARE(lines[17].line, QLineF(84, 0, 84, 10));

    // x runs from TLeft at the left edge to TRight at the right edge, y from
    // 10 at the top to 0 at the bottom; a resize only changes the rectangle.
    const LogChartMapping m(s, QRectF(10, 20, 600, 300));
    QCOMPARE(m.map(90, 10), QPointF(10, 20));
    QCOMPARE(m.map(30, 0), QPointF(610, 320));
    QCOMPARE(m.map(60, 5), QPointF(310, 170));
    const LogChartMapping big(s, QRectF(0, 0, 1200, 600));
    QCOMPARE(big.map(60, 5), QPointF(600, 300));
    QCOMPARE(LogScaleY(20, 10, 30), 5.0);
}

void TestLogLogic::labels()
{
    LogScales s;
    s.VMin = 0;
    s.VMax = 27;
    s.CMin = 1;
    s.CMax = 3;
    s.WMin = 0;
    s.WMax = 81;
    s.TRight = 10;
    s.TLeft = 131;
    const LogScaleLabels l = LogScaleLabelTexts(s);
    QCOMPARE(l.PLabV, (std::array<QString, 3>{"0.0V", "13.5V", "27.0V"}));
    QCOMPARE(l.PLabC, (std::array<QString, 3>{"1.00A", "2.00A", "3.00A"}));
    QCOMPARE(l.PLabW, (std::array<QString, 3>{"0.0W", "40.5W", "81.0W"}));
    // Time: right end, middle (70.5 rounds up), left end.
    QCOMPARE(l.PLabT, (std::array<QString, 3>{"10S", "71S", "131S"}));
}

void TestLogLogic::scaleClick_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("before"); // the eight combo texts
    QTest::addColumn<QString>("text");       // the changed combo's text afterwards
    QTest::addColumn<double>("value");       // its stored value (TLeft for the time combos)
    using C = ScaleCombo;
    auto with = [](int k, const QString& t, int k2 = -1, const QString& t2 = {}) {
        QStringList l = defaults;
        l[k] = t;
        if (k2 >= 0)
            l[k2] = t2;
        return l;
    };
    const int VMax = int(C::VMax), VMin = int(C::VMin), CMax = int(C::CMax), CMin = int(C::CMin);
    const int WMax = int(C::WMax), WMin = int(C::WMin), TMin = int(C::TMin), TLen = int(C::TLen);
    QTest::newRow("V.Max below V.Min") << VMax << with(VMax, "10V", VMin, "20V") << "21V" << 21.0;
    QTest::newRow("V.Max equal V.Min") << VMax << with(VMax, "20V", VMin, "20V") << "21V" << 21.0;
    QTest::newRow("V.Max fine") << VMax << with(VMax, "30V") << "30V" << 30.0;
    QTest::newRow("V.Max typed text") << VMax << with(VMax, "abc") << "1V" << 1.0;
    QTest::newRow("V.Max not a number") << VMax << with(VMax, "nan") << "1V" << 1.0;
    QTest::newRow("V.Min above V.Max") << VMin << with(VMin, "50V") << "39V" << 39.0;
    QTest::newRow("V.Min fine") << VMin << with(VMin, "10V") << "10V" << 10.0;
    QTest::newRow("C.Max rewritten") << CMax << with(CMax, "2") << "2.0A" << 2.0;
    QTest::newRow("C.Max below C.Min") << CMax << with(CMax, "0.5A", CMin, "1.0A") << "2.0A" << 2.0;
    QTest::newRow("C.Min above C.Max") << CMin << with(CMin, "3A", CMax, "2.0A") << "1.0A" << 1.0;
    QTest::newRow("C.Min rewritten") << CMin << with(CMin, "1.25") << "1.3A" << 1.3;
    QTest::newRow("W.Max left as typed") << WMax << with(WMax, "100") << "100" << 100.0;
    QTest::newRow("W.Max below W.Min") << WMax << with(WMax, "50W", WMin, "100W") << "101W" << 101.0;
    QTest::newRow("W.Min above W.Max") << WMin << with(WMin, "400W") << "199W" << 199.0;
    QTest::newRow("T.Len negative") << TLen << with(TLen, "-30S") << "30S" << 30.0;
    QTest::newRow("T.Len zero") << TLen << with(TLen, "0") << "1S" << 1.0;
    QTest::newRow("T.Len text") << TLen << with(TLen, "xyz") << "1S" << 1.0;
    QTest::newRow("T.Len tiny negative") << TLen << with(TLen, "-0.3") << "1S" << 1.0;
    QTest::newRow("T.Len with T.Min") << TLen << with(TLen, "60S", TMin, "30S") << "60S" << 90.0;
    // A span that rounds away keeps the window one second wide.
    QTest::newRow("T.Len rounds to nothing") << TLen << with(TLen, "0.4", TMin, "0S") << "0.4" << 1.0;
    QTest::newRow("T.Min negative") << TMin << with(TMin, "-10S") << "-10S" << 110.0;
    QTest::newRow("T.Min beyond 32 bits") << TMin << with(TMin, "1e12") << "1e12"
                                          << double(std::numeric_limits<qint32>::max());
}

void TestLogLogic::scaleClick()
{
    QFETCH(int, which);
    QFETCH(QStringList, before);
    QFETCH(QString, text);
    QFETCH(double, value);
    const auto combo = static_cast<ScaleCombo>(which);
    ScaleTexts t = textsFrom(before);
    LogScales s;
    if (combo == ScaleCombo::TLen) // TRight as stored by an earlier T.Min choice
        s.TRight = qint32(ScaleValue(textOf(t, ScaleCombo::TMin)));
    ApplyScaleClick(combo, t, s);
    QCOMPARE(textOf(t, combo), text);
    for (int k = 0; k < ScaleComboCount; ++k)
        if (k != which)
            QCOMPARE(t[std::size_t(k)], before[k]); // no other combo changes
    const double stored[] = {s.VMax, s.VMin, s.CMax, s.CMin, s.WMax, s.WMin, double(s.TLeft), double(s.TLeft)};
    QCOMPARE(float(stored[which]), float(value));
    if (combo == ScaleCombo::TMin)
        QCOMPARE(s.TRight, RoundSeconds(ScaleValue(text)));
}

void TestLogLogic::normalizeEntry_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    using C = ScaleCombo;
    QTest::newRow("volts rounded") << int(C::VMax) << "12.6" << "13V";
    QTest::newRow("volts text") << int(C::VMin) << "abc" << "0V";
    QTest::newRow("amps") << int(C::CMax) << "2" << "2.0A";
    QTest::newRow("amps lower case") << int(C::CMin) << "0.25a" << "0.3A";
    QTest::newRow("watts") << int(C::WMax) << "99.5" << "100W";
    QTest::newRow("hours") << int(C::TLen) << "2h" << "7200S";
    QTest::newRow("hours upper case") << int(C::TMin) << " 2H " << "7200S";
    QTest::newRow("minutes") << int(C::TLen) << "3m" << "180S";
    QTest::newRow("fraction truncated first") << int(C::TLen) << "1.9h" << "3600S";
    QTest::newRow("plain seconds") << int(C::TMin) << "45" << "45S";
    QTest::newRow("seconds") << int(C::TMin) << "10s" << "10S";
    QTest::newRow("negative minutes") << int(C::TMin) << "-5m" << "-300S";
    QTest::newRow("T.Len zero") << int(C::TLen) << "0" << "1S";
    QTest::newRow("T.Len zero hours") << int(C::TLen) << "0h" << "3600S";
    QTest::newRow("T.Min zero") << int(C::TMin) << "0" << "0S";
    QTest::newRow("T.Len text") << int(C::TLen) << "abc" << "1S";
    QTest::newRow("T.Len empty") << int(C::TLen) << "" << "1S";
}

void TestLogLogic::normalizeEntry()
{
    QFETCH(int, which);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QCOMPARE(NormalizeScaleEntry(static_cast<ScaleCombo>(which), typed), text);
}

void TestLogLogic::reset()
{
    ScaleTexts t = textsFrom({"1V", "0V", "1.0A", "0.0A", "1W", "0W", "-10S", "5S"});
    LogScales s;
    s.VMin = 3;
    s.TRight = 99;
    ResetLogScales(true, 27.0f, 3.0f, t, s);
    QCOMPARE(QStringList(t.begin(), t.end()), (QStringList{"27V", "0V", "3.0A", "0.0A", "81W", "0W", "0S", "120S"}));
    QCOMPARE(s.VMax, 27.0f);
    QCOMPARE(s.VMin, 0.0f);
    QCOMPARE(s.CMax, 3.0f);
    QCOMPARE(s.WMax, 81.0f);
    QCOMPARE(s.TLeft, 120);
    QCOMPARE(s.TRight, 0);

    // The field keeps the exact product; the box shows it rounded.
    ResetLogScales(true, 36.0f, 2.2f, t, s);
    QCOMPARE(textOf(t, ScaleCombo::WMax), QStringLiteral("79W"));
    QCOMPARE(textOf(t, ScaleCombo::CMax), QStringLiteral("2.2A"));
    QCOMPARE(LogScaleLabelTexts(s).PLabW[2], QStringLiteral("79.2W"));

    ResetLogScales(false, 27.0f, 3.0f, t, s);
    QCOMPARE(QStringList(t.begin(), t.end()), defaults);
    QCOMPARE(s.VMax, 40.0f);
    QCOMPARE(s.CMax, 5.0f);
    QCOMPARE(s.WMax, 200.0f);
}

void TestLogLogic::roundSeconds()
{
    QCOMPARE(RoundSeconds(2.5), 3);
    QCOMPARE(RoundSeconds(-2.5), -3);
    QCOMPARE(RoundSeconds(1e12), std::numeric_limits<qint32>::max());
    QCOMPARE(RoundSeconds(-1e12), std::numeric_limits<qint32>::min());
    QCOMPARE(RoundSeconds(std::nan("")), 0);
}

void TestLogLogic::paintDrawsCurvesOnlyWhenShown()
{
    // 20 V on a 0..40 V scale runs along the middle; 1 A on 0..5 A at a
    // fifth; 20 W on 0..200 W at a tenth from the bottom.
    LogBuffer log;
    for (int i = 0; i < 100; ++i)
        log[i] = {20.0f, 1.0f};
    LogScales s; // 40 V, 5 A, 200 W, 0..120 s
    LogChartScratch scratch;
    const auto render = [&](bool shown, const LogBuffer* which) {
        QImage img(400, 200, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        PaintLogChart(p, QRectF(0, 0, 400, 200), s, which, 3.0f, shown, scratch);
        return img;
    };
    const QImage shown = render(true, &log);
    QCOMPARE(shown.pixelColor(200, 100), LogVoltageColour);
    QCOMPARE(shown.pixelColor(300, 160), LogCurrentColour);
    QCOMPARE(shown.pixelColor(300, 180), LogPowerColour);
    QCOMPARE(shown.pixelColor(100, 60), LogGridColour);      // y = 7
    QCOMPARE(shown.pixelColor(7, 7), LogBackgroundColour);   // cleared, not white
    QCOMPARE(shown.pixelColor(200, 30), LogGridCentreColour); // vertical centre line

    // Another tab shown, or no log: the grid alone.
    const auto curvePixels = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c == LogVoltageColour || c == LogCurrentColour || c == LogPowerColour;
            }
        return n;
    };
    QVERIFY(curvePixels(shown) > 1000);
    const QImage hidden = render(false, &log);
    QCOMPARE(curvePixels(hidden), 0);
    QCOMPARE(hidden.pixelColor(100, 60), LogGridColour);
    QCOMPARE(curvePixels(render(true, nullptr)), 0);

    // A value far off its scale is clipped, not drawn wrapped or skipped.
    log[10] = {1e9f, 0.0f};
    const QImage off = render(true, &log);
    QCOMPARE(off.pixelColor(350, 160), LogCurrentColour);
    bool steep = false;
    for (int x = 295; x <= 315; ++x)
        steep = steep || off.pixelColor(x, 50) == LogVoltageColour;
    QVERIFY(steep);
}

QTEST_GUILESS_MAIN(TestLogLogic)
#include "test_log_logic.moc"
