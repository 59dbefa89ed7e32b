#include "multi/thumbnail_chart.h"

#include <cmath>

void ThumbnailChartCurves(const SupplySlot& slot, int periodSeconds, ThumbnailCurves& out)
{
    out.voltage.clear();
    out.current.clear();
    out.power.clear();
    const double p = periodSeconds;
    const bool drawV = slot.MaxV > slot.MinV;
    const bool drawC = slot.MaxC > slot.MinC;
    const bool drawW = slot.MaxW > slot.MinW;
    const LogBuffer& s = slot.Samples;
    for (int k = 0; k < LogCapacity - 1; ++k) {
        const MultiSample& a = s[k];
        if (a.isEnd())
            break;
        const MultiSample& b = s[k + 1];
        if (a.voltage < 0 || b.voltage < 0)
            continue;
        const double x1 = k * p;
        const double x2 = (k + 1) * p;
        if (!(x1 < slot.MaxT) || !(x2 > slot.MinT))
            continue;
        if (drawV)
            out.voltage.emplace_back(x1, (a.voltage - slot.MinV) / (slot.MaxV - slot.MinV), x2,
                                     (b.voltage - slot.MinV) / (slot.MaxV - slot.MinV));
        if (drawC)
            out.current.emplace_back(x1, (a.current - slot.MinC) / (slot.MaxC - slot.MinC), x2,
                                     (b.current - slot.MinC) / (slot.MaxC - slot.MinC));
        if (drawW)
            out.power.emplace_back(x1, (a.power() - slot.MinW) / (slot.MaxW - slot.MinW), x2,
                                   (b.power() - slot.MinW) / (slot.MaxW - slot.MinW));
    }
}

namespace {

// The polylines of one curve from the pixels of its samples (x and y by
// sample index) over the pairs lo .. hi; a pair is drawn when both samples
// have a reading.
void thinCurve(const double* xs, const double* ys, const LogBuffer& samples, int lo, int hi,
               std::vector<QPointF>& points, std::vector<int>& ends)
{
    // A segment adds at most its end point, and a new polyline its start
    // and the end of the one before.
    const std::size_t most = 3 * std::size_t(LogCapacity);
    if (points.size() < most)
        points.resize(most);
    QPointF* out = points.data();
    int n = 0, start = 0;
    bool open = false;
    QPointF last;
    int lastIndex = -1;
    double keptX = 0, keptY = 0;
    auto finish = [&] {
        if (!open)
            return;
        if (out[n - 1] != last)
            out[n++] = last;
        if (n - start > 1)
            ends.push_back(n);
        else
            n = start;
        start = n;
        open = false;
    };
    for (int k = lo; k <= hi; ++k) {
        if (samples[k].voltage < 0 || samples[k + 1].voltage < 0)
            continue;
        const QPointF a(xs[k], ys[k]);
        const QPointF b(xs[k + 1], ys[k + 1]);
        // After pair k - 1, a is that pair's end to the bit, and equal to it
        // exactly when finite (QPointF compares fuzzily).
        const bool joined = open && (lastIndex == k ? std::isfinite(a.x()) && std::isfinite(a.y()) : a == last);
        if (!joined) [[unlikely]] {
            // Not joined to the previous segment: the polyline so far ends
            // at that segment's end.
            finish();
            out[n++] = a;
            keptX = a.x();
            keptY = a.y();
            open = true;
        }
        if (std::abs(b.x() - keptX) >= 0.5 || std::abs(b.y() - keptY) >= 0.5) {
            out[n++] = b;
            keptX = b.x();
            keptY = b.y();
        }
        last = b;
        lastIndex = k + 1;
    }
    finish();
}

} // namespace

void ThumbnailChartPolylines(const SupplySlot& slot, int periodSeconds, QSizeF size, ThumbnailPolylines& out)
{
    for (std::vector<int>& e : out.ends_)
        e.clear();
    const double tMax = slot.MaxT;
    const double tMin = slot.MinT;
    const double span = tMax - tMin;
    if (span <= 0)
        return;
    const double w = size.width();
    const double h = size.height();
    const double p = periodSeconds;
    if (out.xWidth_ != w || out.xPeriod_ != periodSeconds || out.xMaxT_ != slot.MaxT || out.xMinT_ != slot.MinT) {
        out.x_.resize(std::size_t(LogCapacity));
        for (int k = 0; k < LogCapacity; ++k)
            out.x_[std::size_t(k)] = (tMax - k * p) / span * w;
        out.xWidth_ = w;
        out.xPeriod_ = periodSeconds;
        out.xMaxT_ = slot.MaxT;
        out.xMinT_ = slot.MinT;
    }
    // The pairs that may be drawn, lo .. hi: before the first end marker and
    // inside the window (k x P below MaxT, (k + 1) x P above MinT; both grow
    // with k).
    const LogBuffer& s = slot.Samples;
    int lo = 0, hi = LogCapacity - 2;
    for (int k = 0; k < LogCapacity - 1; ++k)
        if (s[k].isEnd()) {
            hi = k - 1;
            break;
        }
    while (lo <= hi && !((lo + 1) * p > slot.MinT))
        ++lo;
    while (hi >= lo && !(hi * p < slot.MaxT))
        --hi;
    if (hi < lo)
        return;
    // Chart y in single precision, as the samples and scales are.
    for (std::vector<double>& y : out.y_)
        if (y.size() < std::size_t(LogCapacity))
            y.resize(std::size_t(LogCapacity));
    double* yv = out.y_[0].data();
    double* yc = out.y_[1].data();
    double* yw = out.y_[2].data();
    const float vLow = slot.MinV, vSpan = slot.MaxV - slot.MinV;
    const float cLow = slot.MinC, cSpan = slot.MaxC - slot.MinC;
    const float wLow = slot.MinW, wSpan = slot.MaxW - slot.MinW;
    for (int k = lo; k <= hi + 1; ++k) {
        const MultiSample& m = s[k];
        yv[k] = (1.0 - double((m.voltage - vLow) / vSpan)) * h;
        yc[k] = (1.0 - double((m.current - cLow) / cSpan)) * h;
        yw[k] = (1.0 - double((m.power() - wLow) / wSpan)) * h;
    }
    const bool draw[3] = {slot.MaxV > slot.MinV, slot.MaxC > slot.MinC, slot.MaxW > slot.MinW};
    for (int c = 0; c < 3; ++c)
        if (draw[c])
            thinCurve(out.x_.data(), out.y_[c].data(), s, lo, hi, out.points_[c], out.ends_[c]);
}
