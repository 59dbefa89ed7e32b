#include "programs/ramp_points.h"

#include <algorithm>
#include <cmath>

QList<RampPoint> RampPoints(double from, double to, qint64 durationMs, double resolution, qint64 spacingMs)
{
    QList<RampPoint> points;
    if (!(resolution > 0) || !std::isfinite(from) || !std::isfinite(to))
        return points;
    const double levels = std::round(std::abs(to - from) / resolution);
    if (levels < 1) {
        if (to != from)
            points.append({std::max<qint64>(durationMs, 0), to});
        return points;
    }
    const qint64 bySpacing = spacingMs > 0 ? std::max<qint64>(durationMs / spacingMs, 1) : qint64(levels);
    const qint64 n = std::min<qint64>(bySpacing, qint64(levels));
    double previous = from;
    for (qint64 k = 1; k <= n; ++k) {
        const qint64 at = durationMs * k / n;
        double value = k == n ? to : std::round((from + (to - from) * double(k) / double(n)) / resolution) * resolution;
        const bool further = to > from ? value > previous : value < previous;
        if (!further)
            continue;
        points.append({at, value});
        previous = value;
    }
    return points;
}
