#include "history/model/history_chart.h"

#include <QDateTime>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kLegendHeight = 18;
constexpr double kMarksHeight = 14;
constexpr double kAxisWidth = 62;
constexpr double kRightMargin = 12;
constexpr double kTimeAxisHeight = 34;
constexpr double kPaneGap = 10;
// Columns without readings are bridged while they span less than this: a
// supply polled now and then still draws one line.
constexpr qint64 kBridgeMs = 60'000;
constexpr size_t kMarkLinesUpTo = 60;
constexpr double kMarkReach = 4;
constexpr double kMarkGlyphWidth = 9;
constexpr double kMarkCountGap = 6; // from a glyph's middle to its count

const char* const kQuantityUnits[] = {"V", "A", "W"};

double niceStep(double rough)
{
    if (rough <= 0)
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double f = rough / magnitude;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 2.5 ? 2.5 : f <= 5 ? 5 : 10;
    return nice * magnitude;
}

struct QuantityRange {
    bool any = false;
    double min = 0, max = 0;
};

// Value of a column's envelope in the quantity's unit.
void columnValues(const ColumnEnvelope& c, Quantity q, double& low, double& high)
{
    switch (q) {
    case Quantity::Volts:
        low = c.mvMin / 1e3;
        high = c.mvMax / 1e3;
        return;
    case Quantity::Amps:
        low = c.maMin / 1e3;
        high = c.maMax / 1e3;
        return;
    case Quantity::Watts:
        low = double(c.uwMin) / 1e6;
        high = double(c.uwMax) / 1e6;
        return;
    }
}

QString valueLabel(double v, double step)
{
    const int decimals = step >= 1 ? 0 : std::min(4, int(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(v, 'f', decimals);
}

// Where a series' bars go: straight into the pixels of a pane-sized layer
// on raster targets (a screen, an image: thirty-two supplies' bars cost
// little), through the painter for vector ones (SVG, PDF).
struct SeriesTarget {
    explicit SeriesTarget(QPainter& p) : painter(p) {}
    QPainter& painter;
    bool raster = false;
    int left = 0, top = 0, width = 0, height = 0;
    // Column-major pixels of the layer: a bar is one run of memory.
    std::vector<QRgb> columns;
    struct Line {
        QPointF a, b;
        QColor colour;
    };
    std::vector<Line> lines;

    void bar(int x, int y0, int y1, const QColor& colour, QRgb rgb)
    {
        if (!raster) {
            painter.fillRect(QRect(x, y0, 1, y1 - y0 + 1), colour);
            return;
        }
        const int lx = x - left;
        const int from = std::max(0, y0 - top), to = std::min(height - 1, y1 - top);
        if (lx < 0 || lx >= width || from > to)
            return;
        QRgb* column = columns.data() + size_t(lx) * size_t(height);
        std::fill(column + from, column + to + 1, rgb);
    }
    void line(QPointF a, QPointF b, const QColor& colour)
    {
        if (raster) {
            lines.push_back({a, b, colour});
            return;
        }
        QPen pen(colour, 0);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLine(a, b);
    }
    // The layer as an image: the bars, then the lines between them.
    QImage image() const
    {
        QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
            for (int x = 0; x < width; ++x)
                row[x] = columns[size_t(x) * size_t(height) + size_t(y)];
        }
        if (!lines.empty()) {
            QPainter p(&layer);
            p.translate(-left, -top);
            for (const Line& l : lines) {
                QPen pen(l.colour, 0);
                pen.setCosmetic(true);
                p.setPen(pen);
                p.drawLine(l.a, l.b);
            }
        }
        return layer;
    }
};

void paintSeries(SeriesTarget& target, const QRectF& pane, const AxisRange& axis, const SupplyEnvelope& supply,
                 const ChartEnvelope& env, Quantity q, const QColor& colour)
{
    const double msPerColumn = double(env.span.length()) / std::max(env.columns, 1);
    const qint64 bridgeColumns = std::max<qint64>(2, qint64(kBridgeMs / std::max(msPerColumn, 1.0)));
    auto y = [&](double v) { return ValueY(v, axis, pane); };
    // Each column is a one-pixel bar from its min to its max, stretched to
    // meet its neighbour's bar (solid fills are the raster engine's fastest
    // drawing); columns apart, within the bridge, are joined by a line.
    const QRgb rgb = colour.rgba();
    int lastColumn = -1;
    bool gapSince = false;
    int prevTop = 0, prevBottom = 0;
    for (int c = 0; c < env.columns; ++c) {
        const ColumnEnvelope& col = supply.columns[size_t(c)];
        if (col.isGap())
            gapSince = true;
        if (!col.hasValues())
            continue;
        double low = 0, high = 0;
        columnValues(col, q, low, high);
        const int top = int(std::floor(y(high))), bottom = int(std::floor(y(low)));
        const int x = int(pane.left()) + c;
        int barTop = top, barBottom = bottom;
        if (lastColumn >= 0 && !gapSince && c - lastColumn <= bridgeColumns) {
            if (c - lastColumn == 1) {
                barBottom = std::max(barBottom, prevTop);
                barTop = std::min(barTop, prevBottom);
            } else {
                target.line(QPointF(pane.left() + lastColumn + 0.5, (prevTop + prevBottom) / 2 + 0.5),
                            QPointF(x + 0.5, (top + bottom) / 2 + 0.5), colour);
            }
        }
        target.bar(x, barTop, barBottom, colour, rgb);
        gapSince = false;
        prevTop = top;
        prevBottom = bottom;
        lastColumn = c;
    }
}

QString tickLabel(qint64 t, qint64 step)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(t, QTimeZone::systemTimeZone());
    if (step < 1000)
        return local.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (step < 60'000)
        return local.toString(QStringLiteral("HH:mm:ss"));
    if (local.time() == QTime(0, 0))
        return local.toString(QStringLiteral("ddd dd.MM."));
    return local.toString(QStringLiteral("HH:mm"));
}

} // namespace

double ValueY(double value, const AxisRange& axis, const QRectF& pane)
{
    // A few pixels above the frame for the axis' low end: readings at 0 V
    // or 0 A show as a line, not hidden in the border.
    constexpr double below = 3;
    const double height = std::max(1.0, pane.height() - below);
    return pane.bottom() - below - (value - axis.low) / (axis.high - axis.low) * height;
}

ChartLayout LayoutChart(const QRectF& area, const bool shown[3])
{
    ChartLayout l;
    l.legend = QRectF(area.left() + kAxisWidth, area.top(), area.width() - kAxisWidth - kRightMargin, kLegendHeight);
    l.marks = QRectF(l.legend.left(), l.legend.bottom(), l.legend.width(), kMarksHeight);
    l.plot = QRectF(l.marks.left(), l.marks.bottom(), l.marks.width(),
                    std::max(1.0, area.bottom() - kTimeAxisHeight - l.marks.bottom()));
    // Whole pixels, so one column is one pixel.
    l.plot = QRectF(std::round(l.plot.left()), std::round(l.plot.top()), std::max(1.0, std::floor(l.plot.width())),
                    std::floor(l.plot.height()));
    for (int q = 0; q < 3; ++q)
        if (shown[q])
            l.quantities.push_back(Quantity(q));
    const size_t count = std::max<size_t>(l.quantities.size(), 1);
    const double paneHeight = (l.plot.height() - kPaneGap * double(count - 1)) / double(count);
    for (size_t i = 0; i < l.quantities.size(); ++i)
        l.panes.emplace_back(l.plot.left(), l.plot.top() + double(i) * (paneHeight + kPaneGap), l.plot.width(),
                             paneHeight);
    l.timeAxis = QRectF(l.plot.left(), l.plot.bottom(), l.plot.width(), kTimeAxisHeight);
    return l;
}

int PlotColumns(const ChartLayout& layout)
{
    return std::max(1, int(layout.plot.width()));
}

double XOfTime(qint64 timeMs, const TimeSpan& span, const QRectF& plot)
{
    if (span.isEmpty())
        return plot.left();
    return plot.left() + double(timeMs - span.from) * plot.width() / double(span.length());
}

qint64 TimeOfX(double x, const TimeSpan& span, const QRectF& plot)
{
    return span.from + std::llround((x - plot.left()) * double(span.length()) / std::max(plot.width(), 1.0));
}

AxisRange NiceAxis(double min, double max)
{
    if (!(max > min)) {
        const double pad = std::max(std::abs(max) * 0.1, 0.1);
        min -= pad;
        max += pad;
    }
    // A range close to zero starts at zero.
    if (min >= 0 && min < 0.5 * max)
        min = 0;
    const double step = niceStep((max - min) / 5);
    AxisRange axis{std::floor(min / step) * step, std::ceil(max / step) * step, step};
    // A line at the very edge would hide in the pane's frame: room of at
    // least a fiftieth of the range either side of the values.
    const double room = (axis.high - axis.low) / 50;
    if (axis.high - max < room)
        axis.high += step;
    if (min - axis.low < room && axis.low != 0)
        axis.low -= step;
    return axis;
}

std::vector<TimeTick> TimeTicks(const TimeSpan& span, double widthPx)
{
    static const qint64 kSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10'000, 15'000, 30'000,
                                    60'000, 120'000, 300'000, 600'000, 900'000, 1'800'000, 3'600'000, 7'200'000,
                                    10'800'000, 21'600'000, 43'200'000, 86'400'000, 172'800'000, 604'800'000};
    std::vector<TimeTick> ticks;
    if (span.isEmpty() || widthPx < 1)
        return ticks;
    const double wanted = double(span.length()) * 110.0 / widthPx; // a label every 110 px or more
    qint64 step = kSteps[std::size(kSteps) - 1];
    for (qint64 s : kSteps)
        if (double(s) >= wanted) {
            step = s;
            break;
        }
    // Round in local time, so hours and days fall on the local clock.
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(span.from, QTimeZone::systemTimeZone()).offsetFromUtc()) * 1000;
    qint64 t = (span.from + offset) / step * step - offset;
    if (t < span.from)
        t += step;
    for (; t < span.to && ticks.size() < 200; t += step)
        ticks.push_back({t, tickLabel(t, step)});
    // An hour the clock goes through twice (the autumn change) would show
    // the same labels twice: then each label says its offset from UTC.
    QSet<QString> seen;
    bool repeated = false;
    for (const TimeTick& tick : ticks) {
        if (seen.contains(tick.label)) {
            repeated = true;
            break;
        }
        seen.insert(tick.label);
    }
    if (repeated)
        for (TimeTick& tick : ticks) {
            const int offset = QDateTime::fromMSecsSinceEpoch(tick.time, QTimeZone::systemTimeZone()).offsetFromUtc();
            tick.label += QStringLiteral(" %1%2").arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                              .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'));
        }
    return ticks;
}

std::vector<MarkGroup> GroupMarks(const EventMarks& marks, const TimeSpan& span, const QRectF& plot)
{
    std::vector<std::pair<double, int>> shown;
    for (size_t i = 0; i < marks.marks.size(); ++i) {
        const double x = XOfTime(marks.marks[i].time, span, plot);
        if (x >= plot.left() - 1 && x <= plot.right() + 1)
            shown.emplace_back(x, int(i));
    }
    std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A group of several takes the room of its count too.
    const QFontMetricsF fm(ChartFont());
    auto reach = [&](const MarkGroup& g) {
        return g.members.size() < 2 ? kMarkGlyphWidth
                                    : kMarkCountGap + fm.horizontalAdvance(QString::number(g.members.size() + 1)) + 4;
    };
    std::vector<MarkGroup> groups;
    for (const auto& [x, i] : shown) {
        if (groups.empty() || x - groups.back().x >= reach(groups.back()))
            groups.push_back({x, {}});
        groups.back().members.push_back(i);
    }
    return groups;
}

std::vector<int> MarksNear(const EventMarks& marks, const TimeSpan& span, const QRectF& plot, double x)
{
    const MarkGroup* best = nullptr;
    double bestDistance = kMarkReach + 0.5;
    const std::vector<MarkGroup> groups = GroupMarks(marks, span, plot);
    for (const MarkGroup& g : groups) {
        const double d = std::abs(g.x - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = &g;
        }
    }
    return best ? best->members : std::vector<int>{};
}

QFont ChartFont()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

LegendLayout LayoutLegend(const QRectF& legend, const ChartEnvelope* env)
{
    const QFontMetricsF fm(ChartFont());
    LegendLayout out;
    const size_t count = env ? env->supplies.size() : 0;
    if (env && env->tierSeconds > 0) {
        const int t = env->tierSeconds;
        const QString window = t % 3600 == 0 ? QStringLiteral("%1 h").arg(t / 3600)
                               : t % 60 == 0 ? QStringLiteral("%1 min").arg(t / 60)
                                             : QStringLiteral("%1 s").arg(t);
        // On a narrow chart, a shorter note leaves room for at least the
        // count of the supplies not named.
        out.tier = QStringLiteral("min/max of %1 windows").arg(window);
        const double least = count > 0 ? fm.horizontalAdvance(QStringLiteral("+%1 more").arg(count)) + 12 : 0;
        if (fm.horizontalAdvance(out.tier) + least > legend.width())
            out.tier = QStringLiteral("%1 windows").arg(window);
        const double w = fm.horizontalAdvance(out.tier);
        out.tierRect = QRectF(legend.right() - w, legend.top(), w, legend.height());
    }
    const double end = out.tier.isEmpty() ? legend.right() : out.tierRect.left() - 12;
    double x = legend.left();
    for (size_t i = 0; i < count; ++i) {
        const double width = 13 + fm.horizontalAdvance(env->supplies[i].supply);
        // Room for this entry, and for the note of the rest after it.
        const bool last = i + 1 == count;
        const double rest = last ? 0 : 9 + fm.horizontalAdvance(QStringLiteral("+%1 more").arg(count - i - 1));
        if (x + width + rest > end) {
            const QString more = QStringLiteral("+%1 more").arg(count - i);
            // Too narrow even for that: the supply list beside names them.
            if (x + fm.horizontalAdvance(more) <= end) {
                out.more = more;
                out.moreRect = QRectF(x, legend.top(), fm.horizontalAdvance(more), legend.height());
            }
            break;
        }
        out.entries.push_back({i, QRectF(x, legend.top() + 5, 10, 8), QPointF(x + 13, legend.top() + 13)});
        x += width + 9;
    }
    return out;
}

QColor MarkColour(MarkKind kind)
{
    switch (kind) {
    case MarkKind::Output:
        return QColor(0x2e, 0x7d, 0x32);
    case MarkKind::Setpoint:
        return QColor(0x15, 0x65, 0xc0);
    case MarkKind::Step:
        return QColor(0x6a, 0x1b, 0x9a);
    case MarkKind::Program:
        return QColor(0x00, 0x83, 0x8f);
    case MarkKind::Alarm:
        return QColor(0xc6, 0x28, 0x28);
    case MarkKind::LinkLost:
    case MarkKind::LinkFound:
        return QColor(0xef, 0x6c, 0x00);
    case MarkKind::Other:
        break;
    }
    return QColor(0x75, 0x75, 0x75);
}

void PaintHistoryChart(QPainter& p, const QRectF& area, const ChartContent& content)
{
    p.save();
    p.fillRect(area, Qt::white);
    const ChartLayout l = LayoutChart(area, content.shown);
    const ChartEnvelope* env = content.envelope;
    const TimeSpan span = env ? env->span : TimeSpan{};
    QFont font = ChartFont();
    p.setFont(font);
    const QFontMetricsF fm(font);

    const LegendLayout legend = LayoutLegend(l.legend, env);
    for (const LegendLayout::Entry& e : legend.entries) {
        p.fillRect(e.swatch, e.supply < content.colours.size() ? content.colours[e.supply] : QColor(Qt::black));
        p.setPen(Qt::black);
        p.drawText(e.text, env->supplies[e.supply].supply);
    }
    if (!legend.more.isEmpty()) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawText(QPointF(legend.moreRect.left(), l.legend.top() + 13), legend.more);
    }
    if (!legend.tier.isEmpty()) {
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawText(QPointF(legend.tierRect.left(), l.legend.top() + 13), legend.tier);
    }
    if (env && !content.reading && !env->supplies.empty()) {
        bool any = false;
        for (const SupplyEnvelope& e : env->supplies)
            for (const ColumnEnvelope& c : e.columns)
                any = any || c.hasValues() || c.isGap();
        if (!any) {
            p.setPen(QColor(0x60, 0x60, 0x60));
            p.drawText(l.plot, Qt::AlignCenter, QStringLiteral("No readings in this range"));
        }
    }

    // Link gaps and unanswered runs, shaded in the supply's colour.
    auto colourOf = [&](const QString& supply) {
        if (env)
            for (size_t i = 0; i < env->supplies.size() && i < content.colours.size(); ++i)
                if (env->supplies[i].supply == supply)
                    return content.colours[i];
        return QColor(0x90, 0x90, 0x90);
    };
    auto shade = [&](double x0, double x1, QColor colour) {
        colour.setAlpha(45);
        p.fillRect(QRectF(x0, l.plot.top(), std::max(1.0, x1 - x0), l.plot.height()), colour);
    };
    if (env)
        for (size_t i = 0; i < env->supplies.size(); ++i) {
            const auto& cols = env->supplies[i].columns;
            for (int c = 0; c < env->columns;) {
                if (!cols[size_t(c)].isGap()) {
                    ++c;
                    continue;
                }
                int end = c;
                while (end < env->columns && !cols[size_t(end)].hasValues())
                    ++end;
                shade(l.plot.left() + c, l.plot.left() + end, colourOf(env->supplies[i].supply));
                c = end;
            }
        }
    if (content.marks)
        for (const LinkGap& g : content.marks->gaps)
            shade(XOfTime(g.span.from, span, l.plot), XOfTime(g.span.to, span, l.plot), colourOf(g.supply));

    // Panes: grid, axis labels, series.
    const std::vector<TimeTick> ticks = TimeTicks(span, l.plot.width());
    for (size_t pi = 0; pi < l.panes.size(); ++pi) {
        const QRectF& pane = l.panes[pi];
        const Quantity q = l.quantities[pi];
        QuantityRange range;
        if (env)
            for (const SupplyEnvelope& s : env->supplies)
                for (const ColumnEnvelope& c : s.columns)
                    if (c.hasValues()) {
                        double low = 0, high = 0;
                        columnValues(c, q, low, high);
                        range.min = range.any ? std::min(range.min, low) : low;
                        range.max = range.any ? std::max(range.max, high) : high;
                        range.any = true;
                    }
        const AxisRange axis = range.any ? NiceAxis(range.min, range.max) : AxisRange{0, 1, 0.2};
        p.setPen(QColor(0xe4, 0xe4, 0xe4));
        for (const TimeTick& t : ticks) {
            const double tx = std::round(XOfTime(t.time, span, l.plot)) + 0.5;
            p.drawLine(QPointF(tx, pane.top()), QPointF(tx, pane.bottom()));
        }
        for (double v = axis.low; v <= axis.high + axis.step * 0.01; v += axis.step) {
            const double vy = std::round(ValueY(v, axis, pane)) + 0.5;
            p.setPen(QColor(0xe4, 0xe4, 0xe4));
            p.drawLine(QPointF(pane.left(), vy), QPointF(pane.right(), vy));
            p.setPen(QColor(0x40, 0x40, 0x40));
            const QString label = valueLabel(std::abs(v) < axis.step * 1e-6 ? 0 : v, axis.step);
            p.drawText(QRectF(area.left(), vy - 7, kAxisWidth - 6, 14), Qt::AlignRight | Qt::AlignVCenter, label);
        }
        p.setPen(QColor(0x30, 0x30, 0x30));
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(area.left() + 2, pane.top() - 2, 20, 14), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromLatin1(kQuantityUnits[int(q)]));
        font.setBold(false);
        p.setFont(font);
        p.setClipRect(pane.adjusted(0, -1, 0, 1));
        if (env) {
            SeriesTarget target{p};
            target.raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster &&
                            p.transform().isIdentity();
            if (target.raster) {
                const QRect frame = pane.adjusted(0, -1, 0, 1).toAlignedRect();
                target.left = frame.left();
                target.top = frame.top();
                target.width = frame.width();
                target.height = frame.height();
                target.columns.assign(size_t(frame.width()) * size_t(frame.height()), 0);
            }
            for (size_t i = 0; i < env->supplies.size(); ++i)
                paintSeries(target, pane, axis, env->supplies[i], *env, q,
                            i < content.colours.size() ? content.colours[i] : QColor(Qt::black));
            if (target.raster)
                p.drawImage(QPoint(target.left, target.top), target.image());
        }
        p.setClipping(false);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawRect(pane.adjusted(0, 0, -1, 0));
    }

    // Time labels.
    p.setPen(QColor(0x40, 0x40, 0x40));
    double lastRight = -1e9;
    for (const TimeTick& t : ticks) {
        const double tx = XOfTime(t.time, span, l.plot);
        const double w = fm.horizontalAdvance(t.label);
        if (tx - w / 2 < lastRight + 6 || tx + w / 2 > area.right())
            continue;
        p.drawText(QPointF(tx - w / 2, l.timeAxis.top() + 14), t.label);
        lastRight = tx + w / 2;
    }
    if (!span.isEmpty()) {
        const QString day = QDateTime::fromMSecsSinceEpoch(span.from, QTimeZone::systemTimeZone())
                                .toString(QStringLiteral("ddd yyyy-MM-dd HH:mm:ss"));
        p.drawText(QPointF(l.timeAxis.left(), l.timeAxis.top() + 29), day);
    }

    // Event marks: a glyph in the marks row, and a faint line when few.
    // Marks closer than a glyph share one, split into a band per kind and
    // with their count beside it.
    if (content.marks) {
        const EventMarks& marks = *content.marks;
        const bool lines = marks.marks.size() <= kMarkLinesUpTo;
        const std::vector<MarkGroup> groups = GroupMarks(marks, span, l.plot);
        for (const MarkGroup& g : groups) {
            std::vector<MarkKind> kinds;
            for (int i : g.members) {
                const EventMark& m = marks.marks[size_t(i)];
                if (std::find(kinds.begin(), kinds.end(), m.kind) == kinds.end())
                    kinds.push_back(m.kind);
                if (lines) {
                    QColor faint = MarkColour(m.kind);
                    faint.setAlpha(70);
                    QPen dotted(faint, 0, Qt::DotLine);
                    dotted.setCosmetic(true);
                    p.setPen(dotted);
                    const double mx = XOfTime(m.time, span, l.plot);
                    p.drawLine(QPointF(mx, l.plot.top()), QPointF(mx, l.plot.bottom()));
                }
            }
            // The alarm, the most urgent, leftmost.
            std::stable_partition(kinds.begin(), kinds.end(), [](MarkKind k) { return k == MarkKind::Alarm; });
            kinds.resize(std::min<size_t>(kinds.size(), 3));
            // A small downward triangle of solid rows (a week's hundreds of
            // marks cost no more than a few lines), a vertical band per kind.
            const int cx = int(std::round(g.x));
            const int top = int(l.marks.top()) + 2;
            const int bands = int(kinds.size());
            for (int row = 0; row < 5; ++row) {
                const int left = cx - 4 + row, width = 9 - 2 * row;
                for (int b = 0; b < bands; ++b) {
                    const int from = cx - 4 + 9 * b / bands, to = cx - 4 + 9 * (b + 1) / bands;
                    const int x0 = std::max(from, left), x1 = std::min(to, left + width);
                    if (x1 > x0)
                        p.fillRect(QRect(x0, top + 2 * row, x1 - x0, 2), MarkColour(kinds[size_t(b)]));
                }
            }
            if (g.members.size() > 1) {
                p.setPen(QColor(0x30, 0x30, 0x30));
                p.drawText(QPointF(cx + kMarkCountGap, l.marks.top() + 11), QString::number(g.members.size()));
            }
        }
    }

    // Cursors.
    auto cursor = [&](const std::optional<qint64>& t, const QString& name, Qt::PenStyle style) {
        if (!t || span.isEmpty())
            return;
        const double cx = std::round(XOfTime(*t, span, l.plot)) + 0.5;
        if (cx < l.plot.left() || cx > l.plot.right())
            return;
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1, style));
        p.drawLine(QPointF(cx, l.marks.top()), QPointF(cx, l.plot.bottom()));
        p.drawText(QPointF(cx + 3, l.plot.top() + 11), name);
    };
    cursor(content.cursorA, QStringLiteral("A"), Qt::SolidLine);
    cursor(content.cursorB, QStringLiteral("B"), Qt::DashLine);
    p.restore();
}
