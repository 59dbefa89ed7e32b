#include "history/model/value_extremes.h"

#include <algorithm>

namespace {

void widen(ValueExtremes& e, qint64 mvLow, qint64 mvHigh, qint64 maLow, qint64 maHigh, qint64 uwLow, qint64 uwHigh)
{
    if (!e.covered) {
        e.covered = true;
        e.mvMin = mvLow;
        e.mvMax = mvHigh;
        e.maMin = maLow;
        e.maMax = maHigh;
        e.uwMin = uwLow;
        e.uwMax = uwHigh;
        return;
    }
    e.mvMin = std::min(e.mvMin, mvLow);
    e.mvMax = std::max(e.mvMax, mvHigh);
    e.maMin = std::min(e.maMin, maLow);
    e.maMax = std::max(e.maMax, maHigh);
    e.uwMin = std::min(e.uwMin, uwLow);
    e.uwMax = std::max(e.uwMax, uwHigh);
}

} // namespace

void ValueExtremes::addValues(qint64 mv, qint64 ma)
{
    widen(*this, mv, mv, ma, ma, mv * ma, mv * ma);
}

void ValueExtremes::addWindowExtremes(const TierWindow& w)
{
    if (w.n > 0)
        widen(*this, w.mvMin, w.mvMax, w.maMin, w.maMax, w.mvMin * w.maMin, w.mvMax * w.maMax);
}

void ValueExtremes::addExtremes(const ValueExtremes& o)
{
    if (o.covered)
        widen(*this, o.mvMin, o.mvMax, o.maMin, o.maMax, o.uwMin, o.uwMax);
}
