#include "history/model/column_envelope.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "record/record_schema.h"

void ColumnEnvelope::addReading(qint64 mv, qint64 ma)
{
    const qint64 uw = mv * ma;
    if (n == 0) {
        mvMin = mvMax = mv;
        maMin = maMax = ma;
        uwMin = uwMax = uw;
    } else {
        mvMin = std::min(mvMin, mv);
        mvMax = std::max(mvMax, mv);
        maMin = std::min(maMin, ma);
        maMax = std::max(maMax, ma);
        uwMin = std::min(uwMin, uw);
        uwMax = std::max(uwMax, uw);
    }
    ++n;
}

void ColumnEnvelope::addWindow(const TierWindow& window)
{
    missed += window.missed;
    if (window.n == 0)
        return;
    const qint64 uwLow = window.mvMin * window.maMin;
    const qint64 uwHigh = window.mvMax * window.maMax;
    if (n == 0) {
        mvMin = window.mvMin;
        mvMax = window.mvMax;
        maMin = window.maMin;
        maMax = window.maMax;
        uwMin = uwLow;
        uwMax = uwHigh;
    } else {
        mvMin = std::min(mvMin, window.mvMin);
        mvMax = std::max(mvMax, window.mvMax);
        maMin = std::min(maMin, window.maMin);
        maMax = std::max(maMax, window.maMax);
        uwMin = std::min(uwMin, uwLow);
        uwMax = std::max(uwMax, uwHigh);
    }
    n += window.n;
}

int TierForColumn(double msPerColumn)
{
    int chosen = 0;
    for (int tier : TierSeconds)
        if (tier * 1000.0 <= msPerColumn)
            chosen = std::max(chosen, tier);
    return chosen;
}

int ColumnOf(qint64 timeMs, const TimeSpan& span, int columns)
{
    if (span.isEmpty() || columns <= 0)
        return 0;
    return int(std::floor(double(timeMs - span.from) * columns / double(span.length())));
}

qint64 ColumnStart(int column, const TimeSpan& span, int columns)
{
    return span.from + std::llround(double(span.length()) * column / std::max(columns, 1));
}

StoreResult ReadEnvelope(const RecordReader& reader, const QStringList& supplies, TimeSpan span, int columns,
                         ChartEnvelope& out)
{
    out = ChartEnvelope{};
    out.span = span;
    out.columns = std::max(columns, 0);
    if (span.isEmpty() || columns <= 0 || supplies.isEmpty())
        return {};
    out.tierSeconds = TierForColumn(double(span.length()) / columns);
    QHash<QString, size_t> index;
    for (const QString& name : supplies) {
        const QString canonical = CanonicalSupplyName(name);
        if (index.contains(canonical))
            continue;
        index.insert(canonical, out.supplies.size());
        out.supplies.push_back({canonical, std::vector<ColumnEnvelope>(size_t(columns))});
    }
    auto columnFor = [&](qint64 t) { return std::clamp(ColumnOf(t, span, columns), 0, columns - 1); };

    if (out.tierSeconds == 0) {
        return reader.readings(supplies, span.from, span.to - 1, [&](const RecordedReading& r) {
            const auto it = index.constFind(r.supply);
            if (it == index.constEnd())
                return true;
            ColumnEnvelope& c = out.supplies[*it].columns[size_t(columnFor(r.time))];
            if (r.ok)
                c.addReading(r.mv, r.ma);
            else
                ++c.missed;
            ++out.rowsRead;
            return true;
        });
    }
    // A window that starts before the span but reaches into it counts in
    // the first column.
    const qint64 tierMs = qint64(out.tierSeconds) * 1000;
    QHash<QString, QList<TierWindow>> windows;
    if (StoreResult r = reader.tiers(supplies, out.tierSeconds, span.from - tierMs + 1, span.to - 1, windows); !r)
        return r;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
        const auto at = index.constFind(it.key());
        if (at == index.constEnd())
            continue;
        std::vector<ColumnEnvelope>& cols = out.supplies[*at].columns;
        for (const TierWindow& w : it.value()) {
            cols[size_t(columnFor(w.start))].addWindow(w);
            ++out.rowsRead;
        }
    }
    return {};
}
