#pragma once
#include <QLineF>
#include <vector>

#include "multi/session/supply_slot.h"

// The log chart of a thumbnail TP(i) and of the large chart, in chart
// coordinates: x is the age in seconds (MaxT at the left edge, MinT at the
// right), y runs from 0 at the bottom to 1 at the top of each scale.
struct ThumbnailCurves {
    std::vector<QLineF> voltage, current, power;
};

// Segments joining sample k to k + 1 (k = 0..1799, P = sample period),
// ending at the first end marker; a pair is skipped when either sample has
// no reading, when k x P is not below MaxT or (k + 1) x P not above MinT.
// A curve whose maximum is not above its minimum is left empty (it has no
// scale to draw on). `out` is refilled.
void ThumbnailChartCurves(const SupplySlot& slot, int periodSeconds, ThumbnailCurves& out);
