// Print geometry without a printer: segment clipping, the scale labels and
// the clipped curves of a log page, and one page rendered to PDF and read
// back with pdftotext.
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include "paint/print_log_chart.h"
#include "tests/common/pdf_text.h"

Q_DECLARE_METATYPE(std::optional<QLineF>)

namespace {

const QRectF Box(QPointF(0, 0), QPointF(10, 10));

// A log of `count` samples with a reading, then the end marker.
LogBuffer steadyLog(int count, float volts, float amps)
{
    LogBuffer log;
    for (int i = 0; i < count && i < LogCapacity; ++i)
        log[i] = {volts, amps};
    if (count < LogCapacity)
        log.markEnd(count);
    return log;
}

double topmost(const std::vector<QPolygonF>& curve)
{
    double y = 1e300;
    for (const QPolygonF& p : curve)
        for (const QPointF& q : p)
            y = std::min(y, q.y());
    return y;
}

int pointCount(const std::vector<QPolygonF>& curve)
{
    int n = 0;
    for (const QPolygonF& p : curve)
        n += int(p.size());
    return n;
}

// A page with its heading texts over `log`.
LogPrintPage headedPage(const LogBuffer& log, const QString& description, const QString& sampling, float interval)
{
    LogPrintPage page;
    page.description = description;
    page.locationLine = QStringLiteral("Location: lab");
    page.samplingLine = QStringLiteral("Sampling Time: ") + sampling;
    page.log = &log;
    page.interval = interval;
    return page;
}

} // namespace

class TestPrintPage : public QObject {
    Q_OBJECT
private slots:
    void clipSegment_data();
    void clipSegment();
    void voltageLabelsRunUpFromTheBottom();
    void labelsSitBesideTheFrame();
    void fullLogStopsAtTheLastSample();
    void curvesAreCutAtTheFrame();
    void gapsMarkersAndFlatScales();
    void logPageToPdf();
    void wideLabelsStayApart_data();
    void wideLabelsStayApart();
};

void TestPrintPage::clipSegment_data()
{
    QTest::addColumn<QLineF>("segment");
    QTest::addColumn<std::optional<QLineF>>("expected");
    using L = QLineF;
    const std::optional<QLineF> none;
    QTest::newRow("inside") << L(1, 1, 9, 9) << std::optional(L(1, 1, 9, 9));
    QTest::newRow("beyond the left") << L(-5, 1, -1, 9) << none;
    QTest::newRow("beyond the right") << L(11, 1, 15, 9) << none;
    QTest::newRow("above") << L(1, -3, 9, -1) << none;
    QTest::newRow("below") << L(1, 11, 9, 13) << none;
    QTest::newRow("crosses the right edge") << L(5, 5, 15, 5) << std::optional(L(5, 5, 10, 5));
    QTest::newRow("crosses both sides") << L(-10, 0, 20, 10) << std::optional(L(0, 10.0 / 3, 10, 20.0 / 3));
    QTest::newRow("enters from the top") << L(5, -5, 5, 5) << std::optional(L(5, 0, 5, 5));
    QTest::newRow("vertical through") << L(3, -20, 3, 30) << std::optional(L(3, 0, 3, 10));
    QTest::newRow("vertical outside") << L(12, 0, 12, 10) << none;
    QTest::newRow("vertical on the edge") << L(10, 2, 10, 8) << std::optional(L(10, 2, 10, 8));
    QTest::newRow("horizontal beyond") << L(-4, 20, 14, 20) << none;
    QTest::newRow("zero length inside") << L(4, 4, 4, 4) << std::optional(L(4, 4, 4, 4));
    QTest::newRow("zero length outside") << L(-1, 4, -1, 4) << none;
    QTest::newRow("misses the corner") << L(8, -4, 14, 2) << none;
    QTest::newRow("touches the corner") << L(8, -2, 12, 2) << std::optional(L(10, 0, 10, 0));
    QTest::newRow("not finite") << L(1, 1, qInf(), 5) << none;
    QTest::newRow("huge value") << L(5, 5, 5, -1e12) << std::optional(L(5, 5, 5, 0));
}

void TestPrintPage::clipSegment()
{
    QFETCH(QLineF, segment);
    QFETCH(std::optional<QLineF>, expected);
    const std::optional<QLineF> got = ClipSegment(segment, Box);
    QCOMPARE(got.has_value(), expected.has_value());
    if (got) {
        QVERIFY2(qAbs(got->x1() - expected->x1()) < 1e-9 && qAbs(got->y1() - expected->y1()) < 1e-9
                     && qAbs(got->x2() - expected->x2()) < 1e-9 && qAbs(got->y2() - expected->y2()) < 1e-9,
                 qPrintable(QStringLiteral("(%1,%2)-(%3,%4)").arg(got->x1()).arg(got->y1()).arg(got->x2()).arg(got->y2())));
        QVERIFY(Box.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(got->p1()));
    }
}

void TestPrintPage::voltageLabelsRunUpFromTheBottom()
{
    LogPrintPage page;
    page.scales.VMin = 0;
    page.scales.VMax = 40;
    const std::vector<PrintLabel> labels = LogPrintLabels(page, 287);
    QCOMPARE(labels.size(), std::size_t(44));
    for (int k = 0; k <= 10; ++k) {
        QCOMPARE(labels[std::size_t(k)].text, QStringLiteral("%1.0V").arg(4 * k));
        QCOMPARE(labels[std::size_t(k)].y, 165 - 12.5 * k);
    }
}

void TestPrintPage::labelsSitBesideTheFrame()
{
    LogPrintPage page;
    page.scales = {10, 0, 2.5f, 0.5f, 400, 0, 660, 60};
    page.powerPattern = QStringLiteral("0");
    const std::vector<PrintLabel> l = LogPrintLabels(page, 287);
    // Voltage: right-aligned 2 mm left of the frame.
    QCOMPARE(l[0].x, 18.0);
    QCOMPARE(int(l[0].anchor), int(TextAnchor::MiddleRight));
    // Current: 2 mm right of it, "0.00" + "A".
    QCOMPARE(l[11].text, QStringLiteral("0.50A"));
    QCOMPARE(l[21].text, QStringLiteral("2.50A"));
    QCOMPARE(l[11].x, 252.0);
    // Power: right-aligned 12 mm inside the printable width, in its own pattern.
    QCOMPARE(l[22].text, QStringLiteral("0W"));
    QCOMPARE(l[27].text, QStringLiteral("200W"));
    QCOMPARE(l[22].x, 275.0);
    // Time: k = 0 at the right edge (T.Min), 5 mm below the frame.
    QCOMPARE(l[33].text, QStringLiteral("60S"));
    QCOMPARE(l[33].x, 250.0);
    QCOMPARE(l[38].text, QStringLiteral("360S"));
    QCOMPARE(l[43].text, QStringLiteral("660S"));
    QCOMPARE(l[43].x, 20.0);
    QCOMPARE(l[43].y, 170.0);
}

void TestPrintPage::fullLogStopsAtTheLastSample()
{
    // Every sample holds a reading and none carries the end marker: the
    // curves end at sample 1800, and a window wider than the log shows it all.
    const LogBuffer log = steadyLog(LogCapacity, 20, 2.5f);
    LogScales s;
    s.TLeft = 100000;
    s.TRight = 0;
    const QRectF frame(20, 40, 230, 125);
    PrintCurves curves;
    LogPrintCurves(log, 3, s, frame, curves);
    QCOMPARE(curves.voltage.size(), std::size_t(1));
    QCOMPARE(pointCount(curves.voltage), LogCapacity);
    QCOMPARE(curves.voltage.front().back().x(), frame.right() - 1800.0 * 3 * frame.width() / 100000);
    QCOMPARE(curves.voltage.front().front().y(), 165 - 125 * 0.5);
}

void TestPrintPage::curvesAreCutAtTheFrame()
{
    // Samples at 3 s in a 0..120 s window; the voltage climbs past the top.
    LogBuffer log;
    for (int i = 0; i < 60; ++i)
        log[i] = {float(i), 1.0f};
    log.markEnd(60);
    LogScales s; // 0..40 V, 0..5 A, 0..200 W, 0..120 s
    const QRectF frame(20, 40, 230, 125);
    PrintCurves curves;
    LogPrintCurves(log, 3, s, frame, curves);
    // The window cuts the curves at the left edge and the scale at the top:
    // every point lies on or inside the frame.
    for (const auto* curve : {&curves.voltage, &curves.current, &curves.power})
        for (const QPolygonF& p : *curve)
            for (const QPointF& q : p)
                QVERIFY(frame.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(q));
    QCOMPARE(topmost(curves.voltage), 40.0);
    QCOMPARE(curves.current.front().front(), QPointF(250, 165 - 125 * 0.2));
    // The last drawn segment (40 -> 41) starts on the left edge and runs off it.
    QCOMPARE(curves.current.back().back().x(), 20.0);
}

void TestPrintPage::gapsMarkersAndFlatScales()
{
    const QRectF frame(20, 40, 230, 125);
    LogScales s;
    PrintCurves curves;
    // A failed poll leaves a gap of one segment on each side.
    LogBuffer log = steadyLog(20, 10, 1);
    log[5] = {LogNoReading, LogNoReading};
    LogPrintCurves(log, 3, s, frame, curves);
    QCOMPARE(curves.voltage.size(), std::size_t(2));
    QCOMPARE(pointCount(curves.voltage), 5 + 14);
    // The end marker at index 0: no curve at all.
    LogPrintCurves(steadyLog(0, 10, 1), 3, s, frame, curves);
    QVERIFY(curves.voltage.empty() && curves.current.empty() && curves.power.empty());
    // A scale of no height gives no curve for it, the others stay.
    s.CMax = s.CMin = 2;
    LogPrintCurves(steadyLog(20, 10, 1), 3, s, frame, curves);
    QVERIFY(curves.current.empty());
    QCOMPARE(curves.voltage.size(), std::size_t(1));
    // A time window of no width: nothing.
    s = LogScales{};
    s.TLeft = s.TRight = 30;
    LogPrintCurves(steadyLog(20, 10, 1), 3, s, frame, curves);
    QVERIFY(curves.voltage.empty());
}

void TestPrintPage::logPageToPdf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.pdf"));
    const LogBuffer log = steadyLog(30, 12, 1.5f);
    LogPrintPage page = headedPage(log, QStringLiteral("burn-in rack 2"), QStringLiteral("0.5S"), 0.5f);
    page.stamps = {{220, QStringLiteral("Now Time: 01.02.26 03:04:05")}};
    {
        QPdfWriter writer(path);
        SetUpPrintPage(writer);
        QVERIFY(PrintDocument(writer, [&page](PrintPage& p) {
            // The page set-up gives the printable area the layout expects.
            if (qAbs(p.width() - 287) > 0.5 || qAbs(p.height() - 200) > 0.5)
                return false;
            return PrintLogPage(p, page);
        }));
    }
    QCOMPARE(PdfPages(path), 1);
    const QString text = PdfText(path);
    for (const char* expected : {"Log Description:", "burn-in rack 2", "Location: lab", "Sampling Time: 0.5S", "Voltage",
                                 "Current", "Watt", "Now Time: 01.02.26 03:04:05", "0.0V", "20.0V", "40.0V", "0.00A",
                                 "5.00A", "0.0W", "200.0W", "0S", "60S", "120S"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestPrintPage::wideLabelsStayApart_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("group"); // the group printout's frame and whole-watt power labels
    for (const auto& [orientation, name] :
         {std::pair{QPageLayout::Landscape, "landscape"}, std::pair{QPageLayout::Portrait, "portrait"}}) {
        QTest::addRow("single, %s", name) << int(orientation) << false;
        QTest::addRow("group, %s", name) << int(orientation) << true;
    }
}

void TestPrintPage::wideLabelsStayApart()
{
    // Labels of seven and eight characters on every side of the frame.
    QFETCH(int, orientation);
    QFETCH(bool, group);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("wide.pdf"));
    const LogBuffer log = steadyLog(30, 12, 1.5f);
    LogPrintPage page = headedPage(log, QStringLiteral("wide labels"), QStringLiteral("3600S"), 3600);
    page.scales = {1000, 0, 100, 0, 99999, 0, 6480000, 0};
    page.powerPattern = group ? QStringLiteral("0") : QStringLiteral("0.0");
    {
        QPdfWriter writer(path);
        QPageLayout layout = PrintPageLayout();
        layout.setOrientation(QPageLayout::Orientation(orientation));
        writer.setPageLayout(layout);
        QVERIFY(PrintDocument(writer, [&](PrintPage& p) {
            page.frame = group ? QRectF(20, 40, p.width() - 55, p.height() - 85) : SingleLogPrintFrame(p.width(), p.height());
            page.stamps = {{PrintStampX(p.width()), QStringLiteral("Now Time: 01.02.26 03:04:05")}};
            return PrintLogPage(p, page);
        }));
    }
    const PdfLayout layout = PdfWords(path);
    const QString faults = PdfLayoutFaults(layout, 5);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    // Every label is printed whole.
    const QStringList words = layout.pageText(1).split(u' ');
    for (const PrintLabel& l : LogPrintLabels(page, layout.pages[0].width() - 10))
        QVERIFY2(words.contains(l.text), qPrintable(l.text));
    for (const char* expected : {"1000.0V", "100.00A", group ? "99999W" : "99999.0W", "6480000S", "3600S"})
        QVERIFY2(words.contains(QLatin1String(expected)), expected);
}

QTEST_MAIN(TestPrintPage)
#include "test_print_page.moc"
