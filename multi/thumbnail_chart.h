#pragma once
#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <span>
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

// The same curves mapped onto a picture of `size` pixels (MaxT at x = 0,
// MinT at x = width, 1 at y = 0, 0 at y = height) as the polylines to draw:
// joined segments form one polyline, and a point closer than half a pixel
// on both axes to the last point kept is left out (a polyline's last point
// is always kept). A polyline of a single point is dropped. Nothing is drawn
// when MaxT is not above MinT.
class ThumbnailPolylines {
public:
    // Curves: 0 voltage, 1 current, 2 power.
    int count(int curve) const { return int(ends_[curve].size()); }
    // Polyline j of a curve, in drawing order.
    std::span<const QPointF> polyline(int curve, int j) const
    {
        const int from = j > 0 ? ends_[curve][std::size_t(j - 1)] : 0;
        return {points_[curve].data() + from, std::size_t(ends_[curve][std::size_t(j)] - from)};
    }

private:
    friend void ThumbnailChartPolylines(const SupplySlot&, int, QSizeF, ThumbnailPolylines&);
    // Sized once to the most points a log can give.
    std::vector<QPointF> points_[3];
    std::vector<int> ends_[3];
    // The pixel y of each curve by sample index.
    std::vector<double> y_[3];
    // The pixel x of every sample index, kept while the window, the period
    // and the width stay.
    std::vector<double> x_;
    double xWidth_ = -1;
    int xPeriod_ = 0;
    qint32 xMaxT_ = 0, xMinT_ = 0;
};
// Straight from the samples, with no segment list in between; the period is
// at least 1 s. `out` is refilled (it allocates on its first use only).
void ThumbnailChartPolylines(const SupplySlot& slot, int periodSeconds, QSizeF size, ThumbnailPolylines& out);
