#include "single/waveform/waveform_drawing.h"

#include "common/number_format.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {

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

QList<PreviewText> PreviewTexts(const PreviewMapping& map, const WaveformModel& m, float uvl, const QFont& font)
{
    QList<PreviewText> texts;
    const auto clear = [&texts](const QRectF& box) {
        return std::none_of(texts.begin(), texts.end(), [&box](const PreviewText& t) { return t.box.intersects(box); });
    };
    const double T = m.period;
    const double U = uvl;
    const QFontMetricsF fm(font);
    const double lineHeight = fm.height();

    // Time labels under the points.
    const double timeTop = map.toPixel(0, -U / 20).y();
    for (const TimeLabel& label : TimeLabels(m)) {
        const double width = fm.horizontalAdvance(label.text);
        const QRectF box(map.toPixel(label.time, 0).x() - width / 2, timeTop, width, lineHeight);
        if (clear(box))
            texts.append({PreviewText::Time, box, label.text});
    }

    // Voltage labels left of the frame: the presets first, then the axis.
    const double rightEdge = map.toPixel(-T / 40, 0).x();
    const std::pair<double, QString> levels[] = {
        {double(m.voltFirst), QString::number(m.voltFirst) + QLatin1Char('V')},
        {double(m.voltSecond), QString::number(m.voltSecond) + QLatin1Char('V')},
        {0.0, QStringLiteral("0V")},
        {U, ShortestText(uvl) + QLatin1Char('V')}};
    for (const auto& [volts, text] : levels) {
        if (std::any_of(texts.begin(), texts.end(), [&text](const PreviewText& t) { return t.text == text; }))
            continue;
        const double width = fm.horizontalAdvance(text);
        QRectF box(rightEdge - width, map.toPixel(0, volts).y() - lineHeight / 2, width, lineHeight);
        // A neighbouring level's label pushes this one off its line, away
        // from it, as far as the picture lets.
        for (const PreviewText& t : texts)
            if (t.role == PreviewText::Level && t.box.intersects(box))
                box.moveTop(box.center().y() < t.box.center().y() ? t.box.top() - lineHeight : t.box.bottom());
        if (clear(box) && box.top() >= 0 && box.bottom() <= map.toPixel(0, map.scale().bottom).y())
            texts.append({PreviewText::Level, box, text});
    }

    // A preset's letters and pair name: below its level, or above it when
    // the other preset is lower (the ramp leaves that side free); the other
    // side when that one is taken.
    QFont bold = font;
    bold.setBold(true);
    const QFontMetricsF bm(bold);
    const double w = bm.horizontalAdvance(QLatin1Char('A'));
    const double h = bm.height();
    const auto place = [&](double volts, bool otherLower, const QList<PreviewText>& group) {
        const double level = map.toPixel(0, volts).y();
        const double above = level - 1.5 * h;
        const double below = level + 0.6 * h;
        const auto at = [&group](double top) {
            QList<PreviewText> placed = group;
            for (PreviewText& t : placed)
                t.box.moveTop(top);
            return placed;
        };
        QList<PreviewText> chosen = at(otherLower ? above : below);
        if (!std::all_of(chosen.begin(), chosen.end(), [&](const PreviewText& t) { return clear(t.box); })) {
            const QList<PreviewText> other = at(otherLower ? below : above);
            if (std::all_of(other.begin(), other.end(), [&](const PreviewText& t) { return clear(t.box); }))
                chosen = other;
        }
        texts.append(chosen);
    };
    const auto boxOf = [](const QFontMetricsF& metrics, double left, const QString& text) {
        return QRectF(left, 0, metrics.horizontalAdvance(text), metrics.height());
    };
    const QString outName = m.first + QLatin1Char('-') + m.second;
    const QString backName = m.second + QLatin1Char('-') + m.first;
    const double nameWidth = fm.horizontalAdvance(QStringLiteral("S-E"));
    place(m.voltFirst, m.voltSecond < m.voltFirst,
          {{PreviewText::FirstLetter, boxOf(bm, map.toPixel(0, 0).x() - bm.horizontalAdvance(m.first) / 2, m.first), m.first},
           {PreviewText::FirstLetter, boxOf(bm, map.toPixel(T, 0).x() - 1.4 * w, m.first), m.first},
           {PreviewText::PairName, boxOf(fm, map.toPixel(m.points[3].time, 0).x() - nameWidth / 2, backName), backName}});
    place(m.voltSecond, m.voltFirst < m.voltSecond,
          {{PreviewText::SecondLetter, boxOf(bm, map.toPixel(m.dwellSecond, 0).x(), m.second), m.second},
           {PreviewText::PairName, boxOf(fm, map.toPixel(m.transitOut, 0).x() - nameWidth / 2, outName), outName}});
    return texts;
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

    const QFontMetricsF fm(p.font());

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

    // The texts: time and voltage labels, preset letters in bold, pair names.
    const QFont normal = p.font();
    QFont bold = normal;
    bold.setBold(true);
    const QFontMetricsF bm(bold);
    for (const PreviewText& t : PreviewTexts(map, m, pic.uvl, normal)) {
        const bool letter = t.role == PreviewText::FirstLetter || t.role == PreviewText::SecondLetter;
        p.setFont(letter ? bold : normal);
        p.setPen(t.role == PreviewText::FirstLetter ? colours.firstLetter
                 : letter || t.role == PreviewText::PairName ? colours.buttonText
                                                              : colours.fore);
        p.drawText(QPointF(t.box.left(), t.box.top() + (letter ? bm : fm).ascent()), t.text);
    }
    p.setFont(normal);

    // The readout beside the pointer.
    if (pic.readoutAt) {
        p.setPen(colours.fore);
        const QPointF at = map.toPixel(pic.readoutAt->x(), pic.readoutAt->y());
        p.drawText(QPointF(at.x() + fm.horizontalAdvance(QLatin1Char('0')) / 2, at.y() - fm.descent() - 2),
                   pic.readout);
    }
    p.restore();
}
