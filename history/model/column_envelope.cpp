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
    int columnFor(qint64 t) const { return std::clamp(ColumnOf(t, out.span, out.columns), 0, out.columns - 1); }
};

// A window counts in the column of its start; its extremes also cover the
// further columns it reaches into.
void addWindow(const TierWindow& w, std::vector<ColumnEnvelope>& cols, EnvelopeTarget& target)
{
    const TimeSpan span = target.out.span;
    const int first = target.columnFor(std::max(w.start, span.from));
    cols[size_t(first)].addWindow(w);
    const int last = target.columnFor(std::min(w.start + qint64(w.tier) * 1000 - 1, span.to - 1));
    for (int c = first + 1; c <= last; ++c)
        cols[size_t(c)].addWindowExtremes(w);
    ++target.out.rowsRead;
}

} // namespace

BlockNeeds EnvelopeFromBlocks(BlockCache& cache, const QStringList& supplies, TimeSpan span, int columns,
                              ChartEnvelope& out)
{
    BlockNeeds needs;
    out = ChartEnvelope{};
    out.span = span;
    out.columns = std::max(columns, 0);
    if (span.isEmpty() || columns <= 0 || supplies.isEmpty())
        return needs;
    for (const QString& name : supplies) {
        const QString canonical = CanonicalSupplyName(name);
        if (std::any_of(out.supplies.begin(), out.supplies.end(), [&](auto& e) { return e.supply == canonical; }))
            continue;
        out.supplies.push_back({canonical, std::vector<ColumnEnvelope>(size_t(columns))});
    }
    EnvelopeTarget target{out};
    const double msPerColumn = double(span.length()) / columns;
    const int tier = TierForColumn(msPerColumn);
    // A window that starts before the span but reaches into it counts in
    // the first column.
    const int windowTier = tier > 0 ? tier : TierSeconds[0];
    const qint64 tierMs = qint64(windowTier) * 1000;
    if (tier == 0) {
        // Columns finer than the finest tier: its windows count the readings
        // there are, and the readings themselves are read when few enough.
        qint64 readings = 0;
        for (const SupplyEnvelope& e : out.supplies)
            ForEachWindow(cache, e.supply, windowTier, span.from - tierMs + 1, span.to, needs,
                          [&](const TierWindow& w) {
                              readings += w.n + w.missed;
                              ++out.rowsRead;
                          });
        if (needs.missing)
            return needs;
        if (readings <= qint64(RawPerColumn) * columns * qint64(out.supplies.size())) {
            for (SupplyEnvelope& e : out.supplies)
                ForEachRaw(cache, e.supply, span.from, span.to, needs, [&](const DayFileSet::Raw& r) {
                    ColumnEnvelope& c = e.columns[size_t(target.columnFor(r.time))];
                    if (r.ma >= 0)
                        c.addReading(r.mv, r.ma);
                    else
                        ++c.missed;
                    ++out.rowsRead;
                });
            return needs;
        }
    }
    if (tier == LongestTierSeconds && CoarseTierSeconds * 1000.0 <= WindowColumns * msPerColumn) {
        // Months: the hour windows' blocks hold them merged by six hours.
        out.tierSeconds = CoarseTierSeconds;
        const qint64 from = span.from - qint64(CoarseTierSeconds) * 1000 + 1;
        for (SupplyEnvelope& e : out.supplies)
            block_walk::forEachBlock(cache, e.supply, tier, from, span.to, needs, [&](const Block& b) {
                for (const TierWindow& w : b.coarse)
                    if (w.start >= from && w.start < span.to)
                        addWindow(w, e.columns, target);
            });
        return needs;
    }
    out.tierSeconds = windowTier;
    for (SupplyEnvelope& e : out.supplies)
        ForEachWindow(cache, e.supply, windowTier, span.from - tierMs + 1, span.to, needs,
                      [&](const TierWindow& w) { addWindow(w, e.columns, target); });
    return needs;
}

StoreResult ReadEnvelope(const QString& folder, const QStringList& supplies, TimeSpan span, int columns,
                         ChartEnvelope& out)
{
    DayFileSet files(folder);
    BlockCache cache;
    FillSynchronously(files, cache, [&] { return EnvelopeFromBlocks(cache, supplies, span, columns, out); });
    EnvelopeFromBlocks(cache, supplies, span, columns, out);
    const QHash<QString, QString> bad = files.errors();
    if (bad.isEmpty())
        return {};
    QStringList named;
    for (auto it = bad.constBegin(); it != bad.constEnd(); ++it)
        named << it.key() + QStringLiteral(": ") + it.value();
    return StoreResult::failure(named.join(QStringLiteral("; ")));
}
