#pragma once
#include <QColor>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QDateTime;
class QPageLayout;
class QPagedPaintDevice;
class QPainter;

// Printed pages in millimetres, without widgets: the page set-up, a painter
// wrapper that places text and lines in millimetres from the top-left corner
// of the printable area, the chart frame with its grid, and segment clipping.

// Clips the segment to the rectangle (edges included). A segment entirely
// beyond one side is dropped; an end point outside is moved along the
// segment to where it crosses the boundary. Vertical, horizontal and
// zero-length segments are handled like any other; a segment with a
// non-finite coordinate is dropped.
std::optional<QLineF> ClipSegment(const QLineF& segment, const QRectF& rect);

// Landscape A4 with 5 mm margins (a printable area of 287 x 200 mm): the
// page every printout starts on. The printouts lay themselves out from the
// page they are given, so a portrait page (200 x 287 mm) holds them too.
QPageLayout PrintPageLayout();
void SetUpPrintPage(QPagedPaintDevice& device);

// Where a text is anchored: its left edge, right edge or centre across, and
// its top or its middle down.
enum class TextAnchor { TopLeft, TopCentre, TopRight, MiddleLeft, MiddleCentre, MiddleRight };

// A painter on a paged device, addressed in millimetres. Fonts are given in
// points and come out at their physical size on any resolution.
class PrintPage {
public:
    PrintPage(QPainter& painter, QPagedPaintDevice& device);

    // The printable area in millimetres.
    double width() const { return widthMm_; }
    double height() const { return heightMm_; }
    // Device pixels of a length / a point in millimetres.
    double px(double mm) const { return mm * pxPerMm_; }
    QPointF at(double x, double y) const { return {x * pxPerMm_, y * pxPerMm_}; }
    QRectF rect(const QRectF& mm) const;
    QPainter& painter() { return painter_; }

    void setFont(double points, bool bold = false);
    // Width and line height of a text in the current font, in millimetres.
    double textWidth(const QString& text) const;
    double textHeight() const;
    // A text anchored at (x, y), in `colour`.
    void text(double x, double y, const QString& text, TextAnchor anchor = TextAnchor::TopLeft,
              const QColor& colour = Qt::black);
    // The text cut to `width` millimetres in the current font, ending in an
    // ellipsis when it was cut (nothing when not even that fits).
    QString elided(const QString& text, double width) const;
    // The largest size up to `points` (at least `smallest`) at which the
    // widest of `texts` is at most `width` millimetres.
    double fittingSize(const QStringList& texts, double width, double points, double smallest = 4) const;
    // Lines and rectangles; widths in millimetres.
    void line(double x1, double y1, double x2, double y2, const QColor& colour, double width = 0.2);
    void frame(const QRectF& mm, const QColor& colour, double width = 0.3);

    // Starts the next page; false when the device refused (a printer error).
    bool newPage();
    // The device has failed (a painter that could not begin, or lost its device).
    bool failed() const;

private:
    QPainter& painter_;
    QPagedPaintDevice& device_;
    double pxPerMm_ = 1;
    double widthMm_ = 0;
    double heightMm_ = 0;
    QFont font_;
};

// Begins a painter on the device, runs `pages` over it and ends the
// document; false when the painter could not begin or a page failed.
bool PrintDocument(QPagedPaintDevice& device, const std::function<bool(PrintPage&)>& pages);

// A date and time as the printouts stamp them: the system's short date, a
// blank and "hh:mm:ss".
QString PrintStampText(const QDateTime& when);

// The chart frame and its grid on paper: the frame in black, the nine inner
// lines each way in grey (the centre lines darker).
void DrawPrintGrid(PrintPage& page, const QRectF& frame);
