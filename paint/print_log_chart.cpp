#include "paint/print_log_chart.h"

#include "paint/log_chart.h"
#include "common/number_format.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

QRectF SingleLogPrintFrame(double w, double h)
{
    return QRectF(QPointF(20, 40), QPointF(w - 37, h - 35));
}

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

QStringList labelTexts(const std::vector<PrintLabel>& labels, std::size_t first)
{
    QStringList texts;
    for (std::size_t i = first; i < first + 11 && i < labels.size(); ++i)
        texts << labels[i].text;
    return texts;
}

// The scale labels, each set at a size that keeps it in its strip: the
// voltage labels between the page's left edge and the frame, the current
// and power labels side by side between the frame and the power labels'
// right edge, the time labels within a grid column each.
void drawLabels(PrintPage& page, const LogPrintPage& c)
{
    const std::vector<PrintLabel> labels = LogPrintLabels(c, page.width());
    const QRectF& f = c.frame;
    constexpr double gap = 1.5;
    const double voltageRoom = f.left() - 2;
    const double sideRoom = page.width() - 12 - (f.right() + 2) - gap;
    const double timeRoom = f.width() / 10 - gap;
    const QStringList volts = labelTexts(labels, 0), amps = labelTexts(labels, 11), watts = labelTexts(labels, 22),
                      ages = labelTexts(labels, 33);
    const double voltSize = page.fittingSize(volts, voltageRoom, 10);
    page.setFont(10);
    double ampWidth = 0, wattWidth = 0;
    for (const QString& t : amps)
        ampWidth = std::max(ampWidth, page.textWidth(t));
    for (const QString& t : watts)
        wattWidth = std::max(wattWidth, page.textWidth(t));
    // Current and power shrink together, so neither runs into the other.
    const double sideSize =
        ampWidth + wattWidth > sideRoom ? std::max(4.0, 10 * sideRoom / (ampWidth + wattWidth) * 0.98) : 10.0;
    const double timeSize = page.fittingSize(ages, timeRoom, 10);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const PrintLabel& l = labels[i];
        const int set = int(i / 11);
        double size = 10, room = 0;
        switch (set) {
        case 0: size = voltSize; room = voltageRoom; break;
        case 1: size = sideSize; room = sideRoom * ampWidth / std::max(1e-9, ampWidth + wattWidth); break;
        case 2: size = sideSize; room = sideRoom * wattWidth / std::max(1e-9, ampWidth + wattWidth); break;
        default: size = timeSize; room = timeRoom; break;
        }
        page.setFont(size);
        page.text(l.x, l.y, page.elided(l.text, room), l.anchor);
    }
    page.setFont(10);
}

} // namespace

bool PrintLogPage(PrintPage& page, const LogPrintPage& c)
{
    if (page.failed())
        return false;
    const double w = page.width();
    const double samplingX = PrintSamplingX(w);
    constexpr double gap = 3;
    // Heading block.
    page.setFont(10);
    const QString label = QStringLiteral("Log Description:");
    page.text(PrintHeadingX, 13, label);
    const double descriptionX = page.textWidth(label) + 10;
    page.text(PrintHeadingX, 24, page.elided(c.locationLine, samplingX - gap - PrintHeadingX));
    page.text(samplingX, 24, page.elided(c.samplingLine, w - samplingX));
    page.setFont(14);
    // Over the chart, ending where its frame ends.
    page.text(descriptionX, 10, page.elided(c.description, std::min(w, c.frame.right()) - descriptionX));

    // Frame and grid, legend and stamps.
    DrawPrintGrid(page, c.frame);
    page.setFont(10);
    const double legendY = PrintLegendY(page.height());
    const struct {
        double x;
        const char* word;
        const QColor* colour;
    } legend[3] = {{25, "Voltage", &PrintVoltageColour}, {65, "Current", &PrintCurrentColour},
                   {105, "Watt", &PrintPowerColour}};
    const double legendMiddle = legendY + page.textHeight() / 2;
    double legendEnd = 0;
    for (const auto& l : legend) {
        const QString word = QString::fromLatin1(l.word);
        page.line(l.x - 10, legendMiddle, l.x - 2, legendMiddle, *l.colour, 0.6);
        page.text(l.x, legendY, word);
        legendEnd = l.x + page.textWidth(word);
    }
    bool besideLegend = true;
    for (const PrintStamp& stamp : c.stamps)
        besideLegend = besideLegend && stamp.x >= legendEnd + gap;
    if (besideLegend) {
        for (const PrintStamp& stamp : c.stamps) {
            // Up to the next stamp on its right, or the page's edge.
            double right = w;
            for (const PrintStamp& other : c.stamps)
                if (other.x > stamp.x)
                    right = std::min(right, other.x - gap);
            page.text(stamp.x, legendY, page.elided(stamp.text, right - stamp.x));
        }
    } else {
        // A narrow page: the stamps in a line of their own under the legend.
        std::vector<PrintStamp> stamps = c.stamps;
        std::sort(stamps.begin(), stamps.end(), [](const PrintStamp& a, const PrintStamp& b) { return a.x < b.x; });
        double x = legend[0].x - 10;
        for (const PrintStamp& stamp : stamps) {
            const QString text = page.elided(stamp.text, w - x);
            page.text(x, legendY + page.textHeight() + 1, text);
            x += page.textWidth(text) + 2 * gap;
        }
    }

    // Scale labels.
    drawLabels(page, c);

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
