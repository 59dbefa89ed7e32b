#pragma once
#include <QPointF>
#include <QSizeF>
#include <array>

#include "store/store.h"

// Gaps between thumbnails, millimetres.
inline constexpr double ThumbGapX = 3.0;
inline constexpr double ThumbGapY = 2.0;

// Where the visible thumbnails go in the panel PBM, in millimetres.
struct ThumbnailArrangement {
    int columns = 1;
    int rows = 0;
    QSizeF panel;                 // PBM's size
    QPointF panelPos;             // PBM's position in the view area (top-left)
    double scrollMax = 0;         // VS1's range 0..scrollMax; 0 when not needed
    std::array<QPointF, MaxSupplies> framePos{}; // frames of the visible slots
};

// Columns fill the view's width (at least 1, at most the visible count);
// with no visible supply the previous row count stays. A panel narrower or
// lower than the view is centred; when both fit it sits 0.5 higher.
ThumbnailArrangement ArrangeThumbnails(QSizeF view, QSizeF frame, const std::array<bool, MaxSupplies>& visible,
                                       int previousRows);

// The view area (millimetres) in which `count` frames show without
// scrolling: the fewest columns whose rows fit the available height (when
// none do, as many columns as fit its width), at least one frame's room,
// and never more than `available`.
QSizeF RosterViewSize(QSizeF frame, int count, QSizeF available);
