#include "common/print_log_chart.h"

#include "common/log_chart.h"
#include "common/number_format.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

void PrintCurves::clear()
{
    voltage.clear();
    current.clear();
    power.clear();
}

std::vector<PrintLabel> LogPrintLabels(const LogPrintPage& p, double printableWidth)
{
    std::vector<PrintLabel> labels;
    labels.reserve(44);
    const QRectF& f = p.frame;
    const LogScales& s = p.scales;
    const auto level = [&f](int k) { return f.bottom() - k * f.height() / 10.0; };
    const auto step = [](double low, double high, int k) { return low + k * (high - low) / 10.0; };
    for (int k = 0; k <= 10; ++k)
        labels.push_back({FormatNumber(step(s.VMin, s.VMax, k), QStringLiteral("0.0")) + QLatin1Char('V'),
                          f.left() - 2, level(k), TextAnchor::MiddleRight});
    for (int k = 0; k <= 10; ++k)
        labels.push_back({FormatNumber(step(s.CMin, s.CMax, k), QStringLiteral("0.00")) + QLatin1Char('A'),
                          f.right() + 2, level(k), TextAnchor::MiddleLeft});
    for (int k = 0; k <= 10; ++k)
        labels.push_back({FormatNumber(step(s.WMin, s.WMax, k), p.powerPattern) + QLatin1Char('W'),
                          printableWidth - 12, level(k), TextAnchor::MiddleRight});
    for (int k = 0; k <= 10; ++k)
        labels.push_back({FormatNumber(step(s.TRight, s.TLeft, k), QStringLiteral("0")) + QLatin1Char('S'),
                          f.right() - k * f.width() / 10.0, f.bottom() + 5, TextAnchor::TopCentre});
    return labels;
}

namespace {

bool usableScale(double low, double high)
{
    const double span = high - low;
    return std::isfinite(span) && span != 0.0;
}

// Adds the clipped segment a-b to `curve`, continuing the last polyline when
// the piece starts where it ended.
void addSegment(std::vector<QPolygonF>& curve, bool& open, const QPointF& a, const QPointF& b, const QRectF& frame)
{
    const std::optional<QLineF> piece = ClipSegment(QLineF(a, b), frame);
    if (!piece) {
        open = false;
        return;
    }
    if (open && !curve.empty() && curve.back().back() == piece->p1()) {
        curve.back() << piece->p2();
    } else {
        curve.push_back(QPolygonF{piece->p1(), piece->p2()});
    }
    // A piece cut at its far end cannot be continued by the next segment.
    open = piece->p2() == b;
}

} // namespace

void LogPrintCurves(const LogBuffer& log, float interval, const LogScales& s, const QRectF& frame, PrintCurves& out)
{
    out.clear();
    if (s.TLeft == s.TRight || !std::isfinite(interval))
        return;
    const std::vector<LogRun> runs = LogChartRuns(log, interval, s, true);
    const LogChartMapping map(s, frame);
    // Values far beyond a scale are held well outside the frame: they are
    // clipped anyway, and the crossing stays where it was.
    const double lo = frame.top() - 1e6, hi = frame.bottom() + 1e6;
    struct Curve {
        std::vector<QPolygonF>* out;
        double low, high;
    };
    const Curve curves[3] = {{&out.voltage, s.VMin, s.VMax}, {&out.current, s.CMin, s.CMax},
                             {&out.power, s.WMin, s.WMax}};
    for (int c = 0; c < 3; ++c) {
        const Curve& curve = curves[c];
        if (!usableScale(curve.low, curve.high))
            continue;
        const auto point = [&](int i) {
            const LogSample& v = log[i];
            const double value = c == 0 ? v.voltage : c == 1 ? v.current : double(v.voltage) * v.current;
            const double y = std::clamp(map.py(LogScaleY(value, curve.low, curve.high)), lo, hi);
            return QPointF(map.px(double(i) * interval), y);
        };
        for (const LogRun& run : runs) {
            bool open = false;
            QPointF a = point(run.first);
            for (int i = run.first; i < run.last; ++i) {
                const QPointF b = point(i + 1);
                addSegment(*curve.out, open, a, b, frame);
                a = b;
            }
        }
    }
}

namespace {

void drawCurves(PrintPage& page, const std::vector<QPolygonF>& curve, const QColor& colour)
{
    QPainter& p = page.painter();
    p.setPen(QPen(colour, page.px(0.3), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF scaled;
    for (const QPolygonF& poly : curve) {
        scaled.resize(poly.size());
        for (qsizetype i = 0; i < poly.size(); ++i)
            scaled[i] = page.at(poly[i].x(), poly[i].y());
        p.drawPolyline(scaled);
    }
}

} // namespace

bool PrintLogPage(PrintPage& page, const LogPrintPage& c)
{
    if (page.failed())
        return false;
    // Heading block.
    page.setFont(10);
    const QString label = QStringLiteral("Log Description:");
    page.text(PrintHeadingX, 13, label);
    const double descriptionX = page.textWidth(label) + 10;
    page.text(PrintHeadingX, 24, c.locationLine);
    page.text(PrintSamplingX, 24, c.samplingLine);
    page.setFont(14);
    page.text(descriptionX, 10, c.description);

    // Frame and grid, legend and stamps.
    DrawPrintGrid(page, c.frame);
    page.setFont(10);
    const struct {
        double x;
        const char* word;
        const QColor* colour;
    } legend[3] = {{25, "Voltage", &PrintVoltageColour}, {65, "Current", &PrintCurrentColour},
                   {105, "Watt", &PrintPowerColour}};
    const double legendMiddle = PrintLegendY + page.textHeight() / 2;
    for (const auto& l : legend) {
        page.line(l.x - 10, legendMiddle, l.x - 2, legendMiddle, *l.colour, 0.6);
        page.text(l.x, PrintLegendY, QString::fromLatin1(l.word));
    }
    for (const PrintStamp& stamp : c.stamps)
        page.text(stamp.x, PrintLegendY, stamp.text);

    // Scale labels.
    for (const PrintLabel& l : LogPrintLabels(c, page.width()))
        page.text(l.x, l.y, l.text, l.anchor);

    // Curves.
    if (c.log) {
        PrintCurves curves;
        LogPrintCurves(*c.log, c.interval, c.scales, c.frame, curves);
        drawCurves(page, curves.voltage, PrintVoltageColour);
        drawCurves(page, curves.current, PrintCurrentColour);
        drawCurves(page, curves.power, PrintPowerColour);
    }
    return !page.failed();
}
