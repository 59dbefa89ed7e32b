#include "single/waveform/waveform_drawing.h"

#include "common/number_format.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {

// Top of a preset label at level `volts`: below the level, or above it when
// the other preset is lower (the ramp leaves that side free).
double labelTop(const PreviewMapping& map, double volts, bool otherLower, double textHeight)
{
    const double level = map.toPixel(0, volts).y();
    return otherLower ? level - 1.5 * textHeight : level + 0.6 * textHeight;
}

void drawTextAt(QPainter& p, double left, double top, const QString& text)
{
    const QFontMetricsF fm(p.font());
    p.drawText(QPointF(left, top + fm.ascent()), text);
}

// One grid line a second and a volt, handed over in one call.
void DrawGrid(QPainter& p, const PreviewMapping& map, double T, double U, const QColor& colour)
{
    p.setPen(QPen(colour, 1));
    QList<QLineF> grid;
    grid.reserve(qMax(0, int(T) - 1) + qMax(0, int(U)));
    for (int x = 1; x <= int(T) - 1; ++x)
        grid.append(QLineF(map.toPixel(x, 0), map.toPixel(x, U)));
    for (int y = 1; y <= int(U); ++y)
        grid.append(QLineF(map.toPixel(0, y), map.toPixel(T, y)));
    p.drawLines(grid);
}

// The grid's opaque pixels on a transparent image of the painter's device
// pixels: drawn over the background it gives what DrawGrid gives.
const QImage& CachedGrid(PreviewGridCache& c, const QPainter& p, const QSize& size, const PreviewMapping& map,
                         double T, double U, const QColor& colour)
{
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const PreviewScale& scale = map.scale();
    const bool same = c.size == size && c.ratio == ratio && c.period == T && c.uvl == U && c.colour == colour
        && c.scale.left == scale.left && c.scale.right == scale.right && c.scale.top == scale.top
        && c.scale.bottom == scale.bottom;
    if (same && !c.lines.isNull())
        return c.lines;
    c.lines = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    c.lines.setDevicePixelRatio(ratio);
    c.lines.fill(Qt::transparent);
    QPainter gp(&c.lines);
    gp.setRenderHint(QPainter::Antialiasing, false);
    DrawGrid(gp, map, T, U, colour);
    gp.end();
    c.size = size;
    c.ratio = ratio;
    c.period = T;
    c.uvl = U;
    c.scale = scale;
    c.colour = colour;
    return c.lines;
}

} // namespace

QList<TimeLabel> TimeLabels(const WaveformModel& model)
{
    QList<TimeLabel> labels;
    for (const WavePoint& pt : model.points) {
        const QString text = ShortestText(pt.time) + QLatin1Char('S');
        if (std::none_of(labels.begin(), labels.end(), [&text](const TimeLabel& l) { return l.text == text; }))
            labels.append({double(pt.time), text});
    }
    return labels;
}

void DrawPreview(QPainter& p, const QSize& size, const PreviewPicture& pic, const PreviewColours& colours,
                 PreviewGridCache* cache)
{
    p.fillRect(QRect(QPoint(0, 0), size), colours.background);
    if (!pic.connected || !pic.scale)
        return;
    const WaveformModel& m = pic.model;
    const PreviewMapping map(*pic.scale, QSizeF(size));
    const double T = m.period;
    const double U = pic.uvl;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);

    // Grid.
    if (cache)
        p.drawImage(QPointF(0, 0), CachedGrid(*cache, p, size, map, T, U, colours.grid));
    else
        DrawGrid(p, map, T, U, colours.grid);

    // Frame and axis arrows.
    p.setPen(QPen(colours.fore, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(map.toPixel(0, U), map.toPixel(T, 0)));
    const QPointF timeArrow[] = {map.toPixel(T, 0), map.toPixel(T + T / 15, 0), map.toPixel(T + T / 30, U / 60),
                                 map.toPixel(T + T / 30, 0)};
    p.drawPolyline(timeArrow, 4);
    const QPointF voltArrow[] = {map.toPixel(0, U), map.toPixel(0, U + U / 8), map.toPixel(T / 120, U + U / 16),
                                 map.toPixel(0, U + U / 16)};
    p.drawPolyline(voltArrow, 4);

    // Time labels under the points, voltage labels left of the frame.
    const QFontMetricsF fm(p.font());
    const double timeTop = map.toPixel(0, -U / 20).y();
    for (const TimeLabel& label : TimeLabels(m))
        drawTextAt(p, map.toPixel(label.time, 0).x() - fm.horizontalAdvance(label.text) / 2, timeTop, label.text);
    const double rightEdge = map.toPixel(-T / 40, 0).x();
    const std::pair<double, QString> levels[] = {
        {0.0, QStringLiteral("0V")},
        {double(m.voltFirst), QString::number(m.voltFirst) + QLatin1Char('V')},
        {double(m.voltSecond), QString::number(m.voltSecond) + QLatin1Char('V')},
        {U, ShortestText(pic.uvl) + QLatin1Char('V')}};
    for (const auto& [volts, text] : levels)
        drawTextAt(p, rightEdge - fm.horizontalAdvance(text), map.toPixel(0, volts).y() - fm.height() / 2, text);

    // Markers, then the waveform itself.
    p.setRenderHint(QPainter::Antialiasing, true);
    const double radius = fm.horizontalAdvance(QLatin1Char('0')) / 2;
    for (int k = 0; k < 5; ++k) {
        p.setPen(QPen(k == 4 ? colours.grid : colours.fore, 1));
        p.drawEllipse(map.toPixel(m.points[k]), radius, radius);
    }
    QPolygonF wave;
    for (const WavePoint& pt : m.points)
        wave << map.toPixel(pt);
    p.setPen(QPen(colours.fore, 2));
    p.drawPolyline(wave);
    p.setPen(QPen(colours.fore, 1));

    // Preset letters in bold and the pair names beside the ramps.
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetricsF bm(bold);
    const double w = bm.horizontalAdvance(QLatin1Char('A'));
    const double h = bm.height();
    const bool secondLower = m.voltSecond < m.voltFirst;
    const bool firstLower = m.voltFirst < m.voltSecond;
    const double firstTop = labelTop(map, m.voltFirst, secondLower, h);
    const double secondTop = labelTop(map, m.voltSecond, firstLower, h);
    p.setPen(colours.firstLetter);
    drawTextAt(p, map.toPixel(0, 0).x() - bm.horizontalAdvance(m.first) / 2, firstTop, m.first);
    drawTextAt(p, map.toPixel(T, 0).x() - 1.4 * w, firstTop, m.first);
    p.setPen(colours.buttonText);
    drawTextAt(p, map.toPixel(m.dwellSecond, 0).x(), secondTop, m.second);

    QFont normal = bold;
    normal.setBold(false);
    p.setFont(normal);
    const QFontMetricsF nm(normal);
    drawTextAt(p, map.toPixel(m.transitOut, 0).x() - nm.horizontalAdvance(QStringLiteral("S-E")) / 2, secondTop,
               m.first + QLatin1Char('-') + m.second);
    drawTextAt(p, map.toPixel(m.points[3].time, 0).x() - nm.horizontalAdvance(QStringLiteral("E-S")) / 2, firstTop,
               m.second + QLatin1Char('-') + m.first);

    // The readout beside the pointer.
    if (pic.readoutAt) {
        p.setPen(colours.fore);
        const QPointF at = map.toPixel(pic.readoutAt->x(), pic.readoutAt->y());
        p.drawText(QPointF(at.x() + nm.horizontalAdvance(QLatin1Char('0')) / 2, at.y() - nm.descent() - 2),
                   pic.readout);
    }
    p.restore();
}
