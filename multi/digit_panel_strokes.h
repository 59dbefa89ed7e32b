#pragma once
#include <QList>
#include <QString>

#include "common/lcd_glyphs.h"

// The digit panel TD(i) of a thumbnail, in its own coordinates: 0..124
// across, 0..14 down.
inline constexpr double kDigitPanelWidth = 124.0;
inline constexpr double kDigitPanelHeight = 14.0;

// Strokes of a digit panel text in a segment font whose cells are 5 wide
// with the top at y = 2, the middle at 7 and the bottom at 12. The cursor
// starts at x = 3; "0"-"9", "A", "V", "-" (a bar across the middle) and a
// blank advance it by 9, "_" by 7;
// "." and "," are a dot at (cursor - 2, 12) and do not advance. Any other
// character draws nothing and does not advance. A text that would run past
// x = 121 is narrowed across (about x = 3) to end there.
QList<GlyphStroke> DigitPanelStrokes(const QString& text);
