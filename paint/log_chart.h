#pragma once
#include "common/log_buffer.h"
#include "common/log_scales.h"

#include <QColor>
#include <QLineF>
#include <QPolygonF>
#include <QRectF>
#include <array>
#include <vector>

class QPainter;

// Colours of the log chart.
inline const QColor LogVoltageColour{255, 255, 0};
inline const QColor LogCurrentColour{255, 0, 0};
inline const QColor LogPowerColour{0, 255, 0};
inline const QColor LogGridCentreColour{0, 0, 128};
inline const QColor LogGridColour{0, 0, 64};
inline const QColor LogBackgroundColour{0, 0, 0};

// A run of consecutive drawn segments: samples first, first + 1, ..., last
// joined by lines (last > first).
struct LogRun {
    int first = 0;
    int last = 0;
    bool operator==(const LogRun&) const = default;
};

// The segments to draw for a log sampled every `interval` seconds in the
// window TLeft..TRight, gathered into runs. A segment joins sample i to
// i + 1; it is drawn when the chart's tab is shown, sample i lies in the
// window (i x interval <= TLeft and >= TRight - interval) and both samples
// have a reading. Nothing at or beyond the first end marker is drawn.
// `out` is cleared and refilled (no allocation once it has grown).
void LogChartRuns(const LogBuffer& log, float interval, const LogScales& scales, bool tabShown,
                  std::vector<LogRun>& out);
std::vector<LogRun> LogChartRuns(const LogBuffer& log, float interval, const LogScales& scales,
                                 bool tabShown = true);

// One grid line in chart coordinates (x = age in seconds, y = 0 at the
// bottom to 10 at the top).
struct LogGridLine {
    QLineF line;
    QColor colour;
};
// The 18 lines of the 10 x 10 grid: horizontal lines at y = 1..9 across the
// window, vertical lines at a tenth of the window apart; the two centre lines
// navy, the rest dark blue.
std::array<LogGridLine, 18> LogGridLines(const LogScales& scales);

// Maps chart coordinates onto a pixel rectangle: x from TLeft at the left
// edge to TRight at the right edge, y from 10 at the top to 0 at the bottom.
// Resizing only changes the rectangle.
class LogChartMapping {
public:
    LogChartMapping(const LogScales& scales, const QRectF& pixels);
    double px(double x) const { return originX_ + (x - tLeft_) * scaleX_; }
    double py(double y) const { return originY_ + (10.0 - y) * scaleY_; }
    QPointF map(double x, double y) const { return {px(x), py(y)}; }

private:
    double tLeft_, scaleX_, scaleY_, originX_, originY_;
};

// Chart y (0..10) of a value on a scale from `low` (0) to `high` (10).
inline double LogScaleY(double value, double low, double high)
{
    return (value - low) * 10.0 / (high - low);
}

// Reused point buffers, so a redraw allocates nothing once they have grown.
struct LogChartScratch {
    std::vector<LogRun> runs;
    QPolygonF voltage, current, power;
};

// Draws the chart into `area`: clears it, draws the grid and, for a log
// (null draws the grid only), the voltage, current and power curves of every
// run. Values beyond a scale run off the area and are clipped by it.
void PaintLogChart(QPainter& painter, const QRectF& area, const LogScales& scales, const LogBuffer* log,
                   float interval, bool tabShown, LogChartScratch& scratch);
