#include "history/model/span_statistics.h"

#include <algorithm>
#include <vector>

#include "record/record_schema.h"

namespace {

constexpr qint64 kLookBackMs = 60'000;
constexpr int kPeriodSamples = 17;
constexpr qint64 kPeriodProbeMs = 600'000;

qint64 ceilTo(qint64 t, qint64 step)
{
    const qint64 down = TierWindowStart(t, int(step / 1000));
    return down == t ? t : down + step;
}

void split(TimeSpan span, size_t tierIndex, std::vector<SpanPiece>& out)
{
    if (span.isEmpty())
        return;
    // Tiers coarsest first.
    constexpr size_t count = std::size(TierSeconds);
    if (tierIndex >= count) {
        out.push_back({0, span});
        return;
    }
    const int tier = TierSeconds[count - 1 - tierIndex];
    const qint64 step = qint64(tier) * 1000;
    const qint64 a = ceilTo(span.from, step);
    const qint64 b = TierWindowStart(span.to, tier);
    if (a >= b) {
        split(span, tierIndex + 1, out);
        return;
    }
    split({span.from, a}, tierIndex + 1, out);
    out.push_back({tier, {a, b}});
    split({b, span.to}, tierIndex + 1, out);
}

} // namespace

void SpanStatistics::addReading(qint64 mv, qint64 ma)
{
    addValues(mv, ma);
    mvSum += double(mv);
    maSum += double(ma);
    uwSum += double(mv) * double(ma);
    ++n;
}

void SpanStatistics::addWindow(const TierWindow& w)
{
    missed += w.missed;
    if (w.n == 0)
        return;
    addWindowExtremes(w);
    mvSum += double(w.mvSum);
    maSum += double(w.maSum);
    // The window's power is its mean voltage times its mean current, for
    // each of its readings: exact while either one holds still.
    uwSum += double(w.mvSum) * double(w.maSum) / double(w.n);
    if (w.mvMin != w.mvMax && w.maMin != w.maMax)
        powerFromTiers = true;
    n += w.n;
}

std::vector<SpanPiece> SplitSpan(TimeSpan span)
{
    std::vector<SpanPiece> pieces;
    split(span, 0, pieces);
    return pieces;
}

StoreResult ReadSpanStatistics(const RecordReader& reader, const QStringList& supplies, TimeSpan span,
                               QHash<QString, SpanStatistics>& out)
{
    out.clear();
    for (const QString& s : supplies)
        out.insert(CanonicalSupplyName(s), SpanStatistics{});
    if (span.isEmpty() || supplies.isEmpty())
        return {};
    const RecordReader::KeepOpen keep(reader);
    // The intervals between the readings each supply has near the span's
    // start give its sampling period.
    QHash<QString, std::vector<qint64>> times;
    qsizetype full = 0;
    const qint64 probeEnd = std::min(span.to, span.from + kPeriodProbeMs) - 1;
    StoreResult r = reader.readings(supplies, span.from, probeEnd, [&](const RecordedReading& reading) {
        std::vector<qint64>& t = times[reading.supply];
        if (t.size() < size_t(kPeriodSamples)) {
            t.push_back(reading.time);
            if (t.size() == size_t(kPeriodSamples))
                ++full;
        }
        return full < out.size();
    });
    if (!r)
        return r;
    for (auto it = out.begin(); it != out.end(); ++it) {
        std::vector<qint64> t = times.value(it.key());
        std::vector<qint64> gaps;
        for (size_t i = 1; i < t.size(); ++i)
            gaps.push_back(t[i] - t[i - 1]);
        if (!gaps.empty()) {
            std::nth_element(gaps.begin(), gaps.begin() + qsizetype(gaps.size() / 2), gaps.end());
            it->periodMs = gaps[gaps.size() / 2];
        } else {
            it->periodMs = 1000;
        }
    }

    for (const SpanPiece& piece : SplitSpan(span)) {
        if (piece.tierSeconds == 0) {
            r = reader.readings(supplies, piece.span.from, piece.span.to - 1, [&](const RecordedReading& reading) {
                const auto it = out.find(reading.supply);
                if (it == out.end())
                    return true;
                if (reading.ok)
                    it->addReading(reading.mv, reading.ma);
                else
                    ++it->missed;
                return true;
            });
        } else {
            QHash<QString, QList<TierWindow>> windows;
            r = reader.tiers(supplies, piece.tierSeconds, piece.span.from, piece.span.to - 1, windows);
            for (auto it = windows.constBegin(); it != windows.constEnd(); ++it) {
                const auto at = out.find(it.key());
                if (at == out.end())
                    continue;
                for (const TierWindow& w : it.value())
                    at->addWindow(w);
            }
        }
        if (!r)
            return r;
    }
    return {};
}

StoreResult ReadValuesAt(const RecordReader& reader, const QStringList& supplies, qint64 timeMs,
                         QHash<QString, ValueAt>& out)
{
    out.clear();
    return reader.readings(supplies, timeMs - kLookBackMs, timeMs, [&](const RecordedReading& r) {
        out.insert(r.supply, ValueAt{r.time, r.ok, r.mv, r.ma});
        return true;
    });
}
