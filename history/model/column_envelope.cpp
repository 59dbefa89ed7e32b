#include "history/model/column_envelope.h"

#include <QHash>

#include <algorithm>
#include <cmath>

#include "record/record_schema.h"

int TierForColumn(double msPerColumn)
{
    int chosen = 0;
    for (int tier : TierSeconds)
        if (tier * 1000.0 <= WindowColumns * msPerColumn)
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

namespace {

struct EnvelopeTarget {
    ChartEnvelope& out;
    QHash<QString, size_t> index;
    std::vector<ColumnEnvelope>* columnsOf(const QString& supply)
    {
        const auto it = index.constFind(supply);
        return it == index.constEnd() ? nullptr : &out.supplies[*it].columns;
    }
    int columnFor(qint64 t) const { return std::clamp(ColumnOf(t, out.span, out.columns), 0, out.columns - 1); }
};

StoreResult readRaw(const RecordReader& reader, const QStringList& supplies, EnvelopeTarget& target)
{
    const TimeSpan span = target.out.span;
    return reader.readings(supplies, span.from, span.to - 1, [&](const RecordedReading& r) {
        if (std::vector<ColumnEnvelope>* cols = target.columnsOf(r.supply)) {
            ColumnEnvelope& c = (*cols)[size_t(target.columnFor(r.time))];
            if (r.ok)
                c.addReading(r.mv, r.ma);
            else
                ++c.missed;
        }
        ++target.out.rowsRead;
        return true;
    });
}

// A window counts in the column of its start; with `spread`, its extremes
// also cover the further columns it reaches into.
void addWindows(const QHash<QString, QList<TierWindow>>& windows, bool spread, EnvelopeTarget& target)
{
    const TimeSpan span = target.out.span;
    for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
        std::vector<ColumnEnvelope>* cols = target.columnsOf(it.key());
        if (!cols)
            continue;
        for (const TierWindow& w : it.value()) {
            const int first = target.columnFor(std::max(w.start, span.from));
            (*cols)[size_t(first)].addWindow(w);
            if (spread) {
                const int last = target.columnFor(std::min(w.start + qint64(w.tier) * 1000 - 1, span.to - 1));
                for (int c = first + 1; c <= last; ++c)
                    (*cols)[size_t(c)].addWindowExtremes(w);
            }
            ++target.out.rowsRead;
        }
    }
}

} // namespace

StoreResult ReadEnvelope(const RecordReader& reader, const QStringList& supplies, TimeSpan span, int columns,
                         ChartEnvelope& out)
{
    out = ChartEnvelope{};
    out.span = span;
    out.columns = std::max(columns, 0);
    if (span.isEmpty() || columns <= 0 || supplies.isEmpty())
        return {};
    const RecordReader::KeepOpen keep(reader);
    EnvelopeTarget target{out, {}};
    for (const QString& name : supplies) {
        const QString canonical = CanonicalSupplyName(name);
        if (target.index.contains(canonical))
            continue;
        target.index.insert(canonical, out.supplies.size());
        out.supplies.push_back({canonical, std::vector<ColumnEnvelope>(size_t(columns))});
    }
    const int tier = TierForColumn(double(span.length()) / columns);
    // A window that starts before the span but reaches into it counts in
    // the first column.
    const int windowTier = tier > 0 ? tier : TierSeconds[0];
    const qint64 tierMs = qint64(windowTier) * 1000;
    QHash<QString, QList<TierWindow>> windows;
    if (StoreResult r = reader.tiers(supplies, windowTier, span.from - tierMs + 1, span.to - 1, windows); !r)
        return r;
    if (tier == 0) {
        // Columns finer than the finest tier: its windows count the readings
        // there are, and the readings themselves are read when few enough.
        qint64 readings = 0;
        for (const QList<TierWindow>& list : windows) {
            for (const TierWindow& w : list)
                readings += w.n + w.missed;
            out.rowsRead += list.size();
        }
        if (readings <= qint64(RawPerColumn) * columns * qint64(out.supplies.size()))
            return readRaw(reader, supplies, target);
        out.tierSeconds = windowTier;
        addWindows(windows, true, target);
        return {};
    }
    out.tierSeconds = tier;
    addWindows(windows, true, target);
    return {};
}
