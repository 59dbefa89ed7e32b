#pragma once
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "history/model/column_envelope.h"
#include "history/model/event_marks.h"
#include "history/model/history_model.h"

class QPainter;

// What one drawing of the history chart shows.
struct ChartContent {
    const ChartEnvelope* envelope = nullptr;
    const EventMarks* marks = nullptr;
    std::vector<QColor> colours; // one per envelope supply
    bool shown[3] = {true, true, true}; // volts, amps, watts
    std::optional<qint64> cursorA, cursorB;
    bool reading = false; // more is being read: no "no readings" yet
};

// Where the parts of the chart go in its area: the legend, the row of event
// marks, one pane per quantity shown (stacked, one time axis), the time
// labels under them.
struct ChartLayout {
    QRectF legend;
    QRectF marks;
    QRectF plot; // from the top of the first pane to the bottom of the last
    std::vector<QRectF> panes;
    std::vector<Quantity> quantities;
    QRectF timeAxis;
};
ChartLayout LayoutChart(const QRectF& area, const bool shown[3]);
// The pixel columns of the plot: one envelope column each.
int PlotColumns(const ChartLayout& layout);

double XOfTime(qint64 timeMs, const TimeSpan& span, const QRectF& plot);
qint64 TimeOfX(double x, const TimeSpan& span, const QRectF& plot);

// A value axis: its ends and the step between labelled lines.
struct AxisRange {
    double low = 0, high = 1, step = 0.2;
};
AxisRange NiceAxis(double min, double max);
// Where a value lies in a pane on that axis.
double ValueY(double value, const AxisRange& axis, const QRectF& pane);

// The time axis' labelled lines, at round local times.
struct TimeTick {
    qint64 time = 0;
    QString label;
};
std::vector<TimeTick> TimeTicks(const TimeSpan& span, double widthPx);

// Marks less than a glyph apart on the time axis are drawn as one glyph
// that shows every kind among them and, for more than one, their count: none
// hides another.
struct MarkGroup {
    double x = 0;             // where the glyph is drawn: the first mark's time
    std::vector<int> members; // indices into EventMarks::marks, by time
};
std::vector<MarkGroup> GroupMarks(const EventMarks& marks, const TimeSpan& span, const QRectF& plot);
// The marks of the group drawn nearest to x within a few pixels; empty when
// none is.
std::vector<int> MarksNear(const EventMarks& marks, const TimeSpan& span, const QRectF& plot, double x);

// The legend: a swatch and name for as many supplies as fit before the note
// of the tier drawn, then "+N more" for the rest.
struct LegendLayout {
    struct Entry {
        size_t supply = 0; // index into the envelope's supplies
        QRectF swatch;
        QPointF text;
    };
    std::vector<Entry> entries;
    QString more; // empty when every supply has its entry
    QRectF moreRect;
    QString tier;
    QRectF tierRect;
};
LegendLayout LayoutLegend(const QRectF& legend, const ChartEnvelope* envelope);
// The font of the chart's text.
QFont ChartFont();

// Draws the whole chart into `area`.
void PaintHistoryChart(QPainter& painter, const QRectF& area, const ChartContent& content);

// Colours of the marks.
QColor MarkColour(MarkKind kind);
