#include "multi/digit_panel_strokes.h"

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
    return strokes;
}
