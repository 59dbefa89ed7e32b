#pragma once
#include <QColor>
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

// The mark nearest to x within a few pixels; -1 when none is.
int MarkNear(const EventMarks& marks, const TimeSpan& span, const QRectF& plot, double x);

// Draws the whole chart into `area`.
void PaintHistoryChart(QPainter& painter, const QRectF& area, const ChartContent& content);

// Colours of the marks.
QColor MarkColour(MarkKind kind);
