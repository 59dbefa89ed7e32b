#include "common/lcd_glyphs.h"

namespace {

// Corners of a glyph cell: horizontal L or R, vertical T, M or B.
enum H : char { L, R };
enum V : char { T, M, B };

struct StrokeRule {
    GlyphStroke::Kind kind;
    H h1;
    V v1;
    H h2;
    V v2;
};

using K = GlyphStroke::Kind;

// The digit table; every entry is a line or a box outline between two corners.
const QList<StrokeRule>& glyphTable(int digit)
{
    static const QList<StrokeRule> table[10] = {
        /* 0 */ {{K::Box, L, T, R, B}},
        /* 1 */ {{K::Line, R, T, R, B}},
        /* 2 */ {{K::Line, L, T, R, T}, {K::Line, L, M, R, M}, {K::Line, L, B, R, B},
                 {K::Line, R, T, R, M}, {K::Line, L, M, L, B}},
        /* 3 */ {{K::Line, L, T, R, T}, {K::Line, L, M, R, M}, {K::Line, L, B, R, B},
                 {K::Line, R, T, R, B}},
        /* 4 */ {{K::Line, L, T, L, M}, {K::Line, L, M, R, M}, {K::Line, R, T, R, B}},
        /* 5 */ {{K::Line, L, T, R, T}, {K::Line, L, M, R, M}, {K::Line, L, B, R, B},
                 {K::Line, L, T, L, M}, {K::Line, R, M, R, B}},
        /* 6 */ {{K::Box, L, M, R, B}, {K::Line, L, T, L, M}, {K::Line, L, T, R, T}},
        /* 7 */ {{K::Line, L, T, R, T}, {K::Line, R, T, R, B}},
        /* 8 */ {{K::Box, L, T, R, B}, {K::Line, L, M, R, M}},
        /* 9 */ {{K::Box, L, T, R, M}, {K::Line, R, M, R, B}, {K::Line, L, B, R, B}},
    };
    return table[digit];
}

QPointF corner(H h, V v, double x, double y)
{
    const double w = kGlyphWidth;
    return {h == L ? x : x + w, v == T ? y : v == M ? y + w : y + 2 * w};
}

} // namespace

QList<GlyphStroke> DigitStrokes(QChar digit, double x, double y)
{
    QList<GlyphStroke> strokes;
    if (digit < u'0' || digit > u'9')
        return strokes;
    for (const StrokeRule& s : glyphTable(digit.unicode() - u'0'))
        strokes.append({s.kind, corner(s.h1, s.v1, x, y), corner(s.h2, s.v2, x, y)});
    return strokes;
}

QList<GlyphStroke> RowStrokes(const QString& rowText, double top)
{
    QList<GlyphStroke> strokes;
    double x = 1.0;
    for (const QChar c : rowText) {
        if (c == u' ') {
            x += kGlyphPitch;
        } else if (c == u'.' || c == u',') {
            const QPointF dot(x - 2.3, top + 2 * kGlyphWidth);
            strokes.append({GlyphStroke::Dot, dot, dot});
        } else if (c >= u'0' && c <= u'9') {
            strokes.append(DigitStrokes(c, x, top));
            x += kGlyphPitch;
        }
    }
    return strokes;
}
