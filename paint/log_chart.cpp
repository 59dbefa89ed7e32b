#include "paint/log_chart.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

void LogChartRuns(const LogBuffer& log, float interval, const LogScales& s, bool tabShown,
                  std::vector<LogRun>& out)
{
    out.clear();
    if (!tabShown)
        return;
    const double t = interval;
    for (int i = 0; i < LogCapacity - 1; ++i) {
        const LogSample& a = log[i];
        if (a.isEnd())
            break;
        const double age = i * t;
        if (age > s.TLeft || age < s.TRight - t || !a.hasReading() || !log[i + 1].hasReading())
            continue;
        if (!out.empty() && out.back().last == i)
            out.back().last = i + 1;
        else
            out.push_back({i, i + 1});
    }
}

std::vector<LogRun> LogChartRuns(const LogBuffer& log, float interval, const LogScales& scales, bool tabShown)
{
    std::vector<LogRun> runs;
    LogChartRuns(log, interval, scales, tabShown, runs);
    return runs;
}

std::array<LogGridLine, 18> LogGridLines(const LogScales& s)
{
    std::array<LogGridLine, 18> lines;
    const double step = (double(s.TLeft) - s.TRight) / 10.0;
    for (int k = 1; k <= 9; ++k) {
        const QColor& colour = k == 5 ? LogGridCentreColour : LogGridColour;
        lines[std::size_t(k - 1)] = {QLineF(s.TLeft, k, s.TRight, k), colour};
        const double x = s.TRight + k * step;
        lines[std::size_t(k + 8)] = {QLineF(x, 0, x, 10), colour};
    }
    return lines;
}

LogChartMapping::LogChartMapping(const LogScales& s, const QRectF& pixels)
    : tLeft_(s.TLeft)
    , scaleX_(s.TLeft != s.TRight ? -pixels.width() / (double(s.TLeft) - s.TRight) : 0.0)
    , scaleY_(pixels.height() / 10.0)
    , originX_(pixels.left())
    , originY_(pixels.top())
{
}

namespace {

// Fills `poly` with one curve of a run; false when the scale cannot map it.
bool buildCurve(QPolygonF& poly, const LogBuffer& log, const LogRun& run, float interval,
                const LogChartMapping& map, const QRectF& area, int curve, double low, double high)
{
    poly.resize(run.last - run.first + 1);
    if (!(high - low != 0.0) || !std::isfinite(high - low))
        return false;
    // Far-off values are held well outside the area: they are clipped
    // anyway, and the rasteriser copes badly with huge coordinates.
    const double lo = area.top() - 1e5, hi = area.bottom() + 1e5;
    QPointF* out = poly.data();
    for (int i = run.first; i <= run.last; ++i) {
        const LogSample& s = log[i];
        const double value = curve == 0 ? s.voltage : curve == 1 ? s.current : double(s.voltage) * s.current;
        double y = map.py(LogScaleY(value, low, high));
        y = std::isfinite(y) ? std::clamp(y, lo, hi) : hi;
        *out++ = QPointF(map.px(double(i) * interval), y);
    }
    return true;
}

} // namespace

void PaintLogChart(QPainter& p, const QRectF& area, const LogScales& s, const LogBuffer* log, float interval,
                   bool tabShown, LogChartScratch& scratch)
{
    p.save();
    p.setClipRect(area);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(area, LogBackgroundColour);

    const LogChartMapping map(s, area);
    QPen pen(LogGridColour, 1);
    for (const LogGridLine& g : LogGridLines(s)) {
        pen.setColor(g.colour);
        p.setPen(pen);
        p.drawLine(map.map(g.line.x1(), g.line.y1()), map.map(g.line.x2(), g.line.y2()));
    }

    if (log) {
        LogChartRuns(*log, interval, s, tabShown, scratch.runs);
        struct Curve {
            QPolygonF* poly;
            const QColor* colour;
            double low, high;
        };
        const Curve curves[3] = {{&scratch.voltage, &LogVoltageColour, s.VMin, s.VMax},
                                 {&scratch.current, &LogCurrentColour, s.CMin, s.CMax},
                                 {&scratch.power, &LogPowerColour, s.WMin, s.WMax}};
        for (int c = 0; c < 3; ++c) {
            pen.setColor(*curves[c].colour);
            p.setPen(pen);
            for (const LogRun& run : scratch.runs)
                if (buildCurve(*curves[c].poly, *log, run, interval, map, area, c, curves[c].low, curves[c].high))
                    p.drawPolyline(*curves[c].poly);
        }
    }
    p.restore();
}
