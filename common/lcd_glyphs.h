#pragma once
#include <QList>
#include <QPointF>
#include <QString>

// The line-drawn digits of the LCD panel, in the panel's user coordinates:
// (0, 0) top left to (34, 50) bottom right, glyph width 5 and height 10.

struct GlyphStroke {
    enum Kind { Line, Box, Dot };
    Kind kind = Line;
    QPointF from;  // Line: one end; Box: top-left corner; Dot: the dot
    QPointF to;    // Line: the other end; Box: bottom-right corner; Dot: unused (= from)

    bool operator==(const GlyphStroke&) const = default;
};

inline constexpr double kLcdWidth = 34.0;      // user width of the drawing surface
inline constexpr double kLcdHeight = 50.0;     // user height of the drawing surface
inline constexpr double kGlyphWidth = 5.0;     // W; a glyph is W wide and 2W high
inline constexpr double kGlyphPitch = 9.0;     // advance of a digit or a space
inline constexpr double kRowTops[3] = {1.0, 16.0, 31.0};

// Strokes of one row text whose glyph tops are at `top`, starting at x = 1:
// a space advances 9; "." or "," is a dot at (x - 2.3, top + 10) and does not
// advance; a digit draws its glyph from (x, top) to (x + 5, top + 10) and
// advances 9; any other character is skipped. Glyphs past the surface's right
// edge are still listed (the surface clips them).
QList<GlyphStroke> RowStrokes(const QString& rowText, double top);

// Strokes of one digit '0'..'9' in the cell with top-left corner (x, y);
// empty for any other character.
QList<GlyphStroke> DigitStrokes(QChar digit, double x, double y);
