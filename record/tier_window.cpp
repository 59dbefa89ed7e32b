#include "record/tier_window.h"

#include <algorithm>

#include "store/sql.h"

void TierWindow::addReply(qint64 mv, qint64 ma)
{
    if (n == 0) {
        mvMin = mvMax = mv;
        maMin = maMax = ma;
    } else {
        mvMin = std::min(mvMin, mv);
        mvMax = std::max(mvMax, mv);
        maMin = std::min(maMin, ma);
        maMax = std::max(maMax, ma);
    }
    mvSum += mv;
    maSum += ma;
    ++n;
}

qint64 TierWindowStart(qint64 timeMs, int tierSeconds)
{
    const qint64 span = qint64(tierSeconds) * 1000;
    // Floor division, so times before the epoch fall in the right window too.
    qint64 q = timeMs / span;
    if (timeMs % span < 0)
        --q;
    return q * span;
}

void MergeTierWindow(TierWindow& into, const TierWindow& part)
{
    if (part.n > 0) {
        if (into.n == 0) {
            into.mvMin = part.mvMin;
            into.mvMax = part.mvMax;
            into.maMin = part.maMin;
            into.maMax = part.maMax;
        } else {
            into.mvMin = std::min(into.mvMin, part.mvMin);
            into.mvMax = std::max(into.mvMax, part.mvMax);
            into.maMin = std::min(into.maMin, part.maMin);
            into.maMax = std::max(into.maMax, part.maMax);
        }
        into.mvSum += part.mvSum;
        into.maSum += part.maSum;
        into.n += part.n;
    }
    into.missed += part.missed;
}

void ReadTierCounts(TierWindow& w, const Statement& row, int first)
{
    qint64* fields[] = {&w.n, &w.missed, &w.mvMin, &w.mvSum, &w.mvMax, &w.maMin, &w.maSum, &w.maMax};
    for (qint64* f : fields)
        *f = row.columnInt64(first++);
}
