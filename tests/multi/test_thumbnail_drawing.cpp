// The log pictures of the thumbnails draw their curves in one pass from the
// samples to thinned pixel polylines. These tests hold that pass to the
// drawing it replaced: the samples' segments in chart coordinates
// (ThumbnailChartCurves), mapped to pixels one by one and thinned, give the
// very same points, and the real picture the very same pixels.
#include <QPainter>
#include <QtTest>

#include <cmath>

#include "paint/log_chart.h"
#include "multi/session/supply_slot.h"
#include "multi/supply_thumbnail.h"
#include "multi/thumbnail_chart.h"

using SupplySlotPtr = std::shared_ptr<SupplySlot>;
Q_DECLARE_METATYPE(SupplySlotPtr)

namespace {

using Polylines = std::vector<std::vector<QPointF>>;

// The former drawing: each segment mapped, joined segments chained, a point
// closer than half a pixel on both axes to the last one kept left out.
std::array<Polylines, 3> referencePolylines(const SupplySlot& slot, int period, QSizeF size)
{
    std::array<Polylines, 3> result;
    const double w = size.width(), h = size.height();
    const double tMax = slot.MaxT, tMin = slot.MinT, span = tMax - tMin;
    if (span <= 0)
        return result;
    auto px = [&](double t) { return (tMax - t) / span * w; };
    auto py = [&](double y) { return (1.0 - y) * h; };
    ThumbnailCurves curves;
    ThumbnailChartCurves(slot, period, curves);
    const std::vector<QLineF>* lines[3] = {&curves.voltage, &curves.current, &curves.power};
    for (int c = 0; c < 3; ++c) {
        std::vector<QPointF> pixels;
        QPointF last;
        auto flush = [&] {
            if (pixels.size() > 1)
                result[size_t(c)].push_back(pixels);
            pixels.clear();
        };
        for (const QLineF& l : *lines[c]) {
            const QPointF a(px(l.x1()), py(l.y1()));
            const QPointF b(px(l.x2()), py(l.y2()));
            if (pixels.empty() || a != last) {
                if (!pixels.empty() && pixels.back() != last)
                    pixels.push_back(last);
                flush();
                pixels.push_back(a);
            }
            const QPointF d = b - pixels.back();
            if (std::abs(d.x()) >= 0.5 || std::abs(d.y()) >= 0.5)
                pixels.push_back(b);
            last = b;
        }
        if (!pixels.empty() && pixels.back() != last)
            pixels.push_back(last);
        flush();
    }
    return result;
}

// The former picture: background, centre lines, then the curves.
QImage referencePicture(const SupplySlot& slot, int period, QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter p(&image);
    p.fillRect(QRect(QPoint(), size), QColor(64, 64, 64));
    const double w = size.width(), h = size.height();
    const double tMax = slot.MaxT, tMin = slot.MinT, span = tMax - tMin;
    auto px = [&](double t) { return (tMax - t) / span * w; };
    auto py = [&](double y) { return (1.0 - y) * h; };
    p.setPen(QPen(Qt::black, 1));
    const double x = px(tMin + span / 2);
    p.drawLine(QLineF(x, py(0), x, py(1.01)));
    p.drawLine(QLineF(px(tMin), py(0.5), px(tMax + 1), py(0.5)));
    const QColor colours[3] = {LogVoltageColour, LogCurrentColour, LogPowerColour};
    const auto curves = referencePolylines(slot, period, size);
    for (int c = 0; c < 3; ++c) {
        p.setPen(QPen(colours[c], 1));
        for (const std::vector<QPointF>& line : curves[size_t(c)])
            p.drawPolyline(line.data(), int(line.size()));
    }
    return image;
}

// A busy log: every sample differs, with steps that cross whole pixels.
SupplySlot busySlot()
{
    SupplySlot s;
    s.MaxV = 40, s.MaxC = 10, s.MaxW = 200, s.MaxT = 7200;
    for (int k = 0; k < LogCapacity; ++k)
        s.Samples[k] = {float(20 + 12 * std::sin(k / 37.0) + 3 * std::sin(k * 1.3)),
                        float(5 + 3 * std::cos(k / 23.0) + (k % 11 == 0 ? 2 : 0))};
    return s;
}

} // namespace

class TestThumbnailDrawing : public QObject {
    Q_OBJECT
private slots:
    void sameAsFormerDrawing_data();
    void sameAsFormerDrawing();
};

void TestThumbnailDrawing::sameAsFormerDrawing_data()
{
    QTest::addColumn<SupplySlotPtr>("slot");
    QTest::addColumn<int>("period");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qreal>("ratio");
    const SupplySlot full = busySlot();
    SupplySlot partial = full;
    partial.Samples.markEnd(700);
    SupplySlot gaps = full;
    for (int k : {0, 1, 5, 300, 301, 302, 999, 1799})
        gaps.Samples[k] = {LogNoReading, LogNoReading};
    SupplySlot ended = gaps;
    ended.Samples[1200].voltage = LogEndMarker;
    SupplySlot window = gaps;
    window.MinT = 60, window.MaxT = 660;
    SupplySlot beyond = full;
    beyond.MaxV = 25, beyond.MinV = 15, beyond.MaxC = beyond.MinC = 2;
    // Samples whose chart y overflows to infinity end a polyline.
    SupplySlot overflow = full;
    overflow.MinV = -1e38f, overflow.MaxV = 1e38f;
    for (int k : {40, 41, 900})
        overflow.Samples[k].voltage = 3e38f;
    SupplySlot empty;
    empty.MaxV = 40, empty.MaxC = 10, empty.MaxW = 200, empty.MaxT = 600;
    const struct {
        const char* name;
        SupplySlot slot;
        int period;
    } logs[] = {{"full", full, 4},         {"partial", partial, 4},       {"-1 gaps", gaps, 4},
                {"-2 end marker", ended, 4}, {"60..660 s window", window, 1}, {"beyond the scale", beyond, 4},
                {"beyond single precision", overflow, 4}, {"no samples", empty, 4}};
    const QSize sizes[] = {{132, 98}, {77, 41}, {401, 203}};
    for (const qreal ratio : {1.0, 2.0})
        for (const auto& log : logs)
            for (const QSize& size : sizes)
                QTest::addRow("%s, %dx%d, %d %%", log.name, size.width(), size.height(), int(ratio * 100))
                    << std::make_shared<SupplySlot>(log.slot) << log.period << size << ratio;
}

// The same points to the last bit, so the same pixels: checked on the real
// picture at 100 % and 200 %.
void TestThumbnailDrawing::sameAsFormerDrawing()
{
    QFETCH(SupplySlotPtr, slot);
    QFETCH(int, period);
    QFETCH(QSize, size);
    QFETCH(qreal, ratio);
    ThumbnailPolylines fast;
    // Twice through one object: what it keeps between redraws changes nothing.
    for (int pass = 0; pass < 2; ++pass) {
        ThumbnailChartPolylines(*slot, period, size, fast);
        const auto expected = referencePolylines(*slot, period, size);
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(fast.count(c), int(expected[size_t(c)].size()));
            for (int j = 0; j < fast.count(c); ++j) {
                const std::span<const QPointF> line = fast.polyline(c, j);
                const std::vector<QPointF>& want = expected[size_t(c)][size_t(j)];
                QCOMPARE(line.size(), want.size());
                for (std::size_t i = 0; i < want.size(); ++i)
                    QVERIFY2(line[i].x() == want[i].x() && line[i].y() == want[i].y(),
                             qPrintable(QStringLiteral("curve %1, polyline %2, point %3").arg(c).arg(j).arg(i)));
            }
        }
    }

    LogPicture picture;
    picture.resize(size);
    picture.setSlot(slot.get(), period, 3, false);
    QImage drawn((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::white);
    picture.render(&drawn);
    QCOMPARE(drawn, referencePicture(*slot, period, size, ratio));
}

QTEST_MAIN(TestThumbnailDrawing)
#include "test_thumbnail_drawing.moc"
