#pragma once
#include "common/log_buffer.h"
#include "common/log_scales.h"
#include "paint/print_page.h"

#include <QColor>
#include <QPolygonF>
#include <QString>
#include <vector>

// One printed log chart page, shared by both consoles: the heading block,
// the framed 10 x 10 grid, the scale labels on three sides and below, the
// legend, the time stamps and the three curves clipped to the frame.

// Curve colours on paper.
inline const QColor PrintVoltageColour{192, 192, 0};
inline const QColor PrintCurrentColour{255, 0, 0};
inline const QColor PrintPowerColour{0, 192, 0};

// A stamp at the foot of the page (x in millimetres, on the legend's line).
// Where the page is too narrow for the stamps beside the legend, they go on
// a line of their own below it.
struct PrintStamp {
    double x = 0;
    QString text;
};

struct LogPrintPage {
    QString description;      // printed after "Log Description:"
    QString locationLine;     // at (8, 24): "Location: ..." or "ID: 03  (...)"
    QString samplingLine;     // at (240, 24): "Sampling Time: 3S"
    std::vector<PrintStamp> stamps;
    LogScales scales;
    QString powerPattern = QStringLiteral("0.0"); // the power labels' number format
    const LogBuffer* log = nullptr;               // null: no curves
    float interval = 0;                           // seconds between samples
    QRectF frame{20, 40, 230, 125};               // millimetres
};

// The frame of the single console's chart on a printable area: left 20,
// top 40, right 250, bottom 165 on landscape A4, the right and bottom edges
// keeping their distance from the page's edges on other pages.
QRectF SingleLogPrintFrame(double printableWidth, double printableHeight);

// Positions of the page (millimetres), on a printable area of any size:
// on landscape A4 (287 x 200) the sampling line is at x 240 and the legend
// and stamps at y 187; on other pages they keep their distance from the
// right and bottom edges.
inline constexpr double PrintHeadingX = 8;
inline double PrintSamplingX(double printableWidth) { return printableWidth - 47; }
inline double PrintLegendY(double printableHeight) { return printableHeight - 13; }
// The stamps' x: 220 and 150 on landscape A4.
inline double PrintStampX(double printableWidth) { return printableWidth - 67; }
inline double PrintSecondStampX(double printableWidth) { return printableWidth - 137; }

// A scale label: its text, where it is anchored and how.
struct PrintLabel {
    QString text;
    double x = 0;
    double y = 0;
    TextAnchor anchor = TextAnchor::TopLeft;
};

// The 44 scale labels, eleven per scale, k = 0..10: voltage right-aligned
// 2 mm left of the frame and current 2 mm right of it, each centred on grid
// line k counted up from the bottom; power right-aligned 12 mm inside the
// printable width; time centred under vertical line k counted from the
// right edge (TRight there), 5 mm below the frame. Order: voltage, current,
// power, time, each from k = 0.
std::vector<PrintLabel> LogPrintLabels(const LogPrintPage& page, double printableWidth);

// The curves in millimetres: every segment the screen would draw (the same
// visibility rules, stopping at the last sample or the first end marker),
// mapped onto the frame and clipped to it, joined into polylines where the
// pieces meet. A scale of no height (or a time window of no width) gives no
// curve.
struct PrintCurves {
    std::vector<QPolygonF> voltage, current, power;
    void clear();
};
void LogPrintCurves(const LogBuffer& log, float interval, const LogScales& scales, const QRectF& frame,
                    PrintCurves& out);

// Prints the page onto `page` (which the caller has begun); false when the
// device failed on the way. Every text stays on the page and clear of the
// others: the heading texts are cut to their room with an ellipsis, and a
// set of scale labels too wide for its strip is printed smaller.
bool PrintLogPage(PrintPage& page, const LogPrintPage& content);
