#include "multi/digit_panel_strokes.h"

#include <algorithm>

namespace {

constexpr double kTop = 2.0;
constexpr double kMiddle = 7.0;
constexpr double kBottom = 12.0;

void line(QList<GlyphStroke>& out, double x1, double y1, double x2, double y2)
{
    out.append({GlyphStroke::Line, {x1, y1}, {x2, y2}});
}

} // namespace

QList<GlyphStroke> DigitPanelStrokes(const QString& text)
{
    QList<GlyphStroke> strokes;
    double x = 3.0;
    const double w = kGlyphWidth;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            strokes.append(DigitStrokes(c, x, kTop));
            x += kGlyphPitch;
        } else if (c == u'A') {
            // Two sides meeting in a flat top, and the bar.
            line(strokes, x, kBottom, x, kTop + 1);
            line(strokes, x, kTop + 1, x + 1, kTop);
            line(strokes, x + 1, kTop, x + w - 1, kTop);
            line(strokes, x + w - 1, kTop, x + w, kTop + 1);
            line(strokes, x + w, kTop + 1, x + w, kBottom);
            line(strokes, x, kMiddle, x + w, kMiddle);
            x += kGlyphPitch;
        } else if (c == u'V') {
            line(strokes, x, kTop, x + w / 2, kBottom);
            line(strokes, x + w / 2, kBottom, x + w, kTop);
            x += kGlyphPitch;
        } else if (c == u'-') {
            // The sign of the end marker (-2.00): a bar across the middle,
            // so the marker never reads as a plausible 2.00.
            line(strokes, x, kMiddle, x + w, kMiddle);
            x += kGlyphPitch;
        } else if (c == u' ') {
            x += kGlyphPitch;
        } else if (c == u'_') {
            x += 7.0;
        } else if (c == u'.' || c == u',') {
            const QPointF dot(x - 2.0, kBottom);
            strokes.append({GlyphStroke::Dot, dot, dot});
        }
    }
    // A text wider than the panel (the end marker's two signs, a long
    // reading) is narrowed across rather than cut at the edge: it ends as far
    // from the right edge as it starts from the left.
    double right = 0;
    for (const GlyphStroke& s : strokes)
        right = std::max({right, s.from.x(), s.to.x()});
    constexpr double start = 3.0;
    constexpr double end = kDigitPanelWidth - start;
    if (right > end) {
        const double f = (end - start) / (right - start);
        for (GlyphStroke& s : strokes) {
            s.from.setX(start + (s.from.x() - start) * f);
            s.to.setX(start + (s.to.x() - start) * f);
        }
    }
    return strokes;
}
