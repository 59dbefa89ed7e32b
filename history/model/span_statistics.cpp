#include "history/model/span_statistics.h"

#include <algorithm>
#include <vector>

#include "record/record_schema.h"

namespace {

constexpr qint64 kDefaultPeriodMs = 1000;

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

qint64 median(std::vector<qint64>& v)
{
    std::nth_element(v.begin(), v.begin() + qsizetype(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

std::vector<SpanPiece> SplitSpan(TimeSpan span)
{
    std::vector<SpanPiece> pieces;
    split(span, 0, pieces);
    return pieces;
}

void SpanAccumulator::breakRun()
{
    if (inGap_)
        openGaps_.emplace_back(gapStart_, lastMissed_);
    inGap_ = false;
    havePrevious_ = false;
}

void SpanAccumulator::addReading(qint64 time, bool ok, qint64 mv, qint64 ma)
{
    if (havePrevious_ && previousOk_ == ok)
        (ok ? answered_ : unanswered_).push_back(time - previousTime_);
    havePrevious_ = true;
    previousOk_ = ok;
    previousTime_ = time;
    if (ok) {
        if (inGap_)
            s_.gapMs += time - gapStart_;
        inGap_ = false;
        s_.addValues(mv, ma);
        s_.mvSum += double(mv);
        s_.maSum += double(ma);
        s_.uwSum += double(mv) * double(ma);
        ++s_.n;
        return;
    }
    ++s_.missed;
    if (!inGap_) {
        inGap_ = true;
        gapStart_ = time;
    }
    lastMissed_ = time;
}

void SpanAccumulator::addWindow(const TierWindow& w)
{
    breakRun();
    s_.missed += w.missed;
    tierMissed_ += w.missed;
    if (w.n == 0)
        return;
    s_.addWindowExtremes(w);
    s_.mvSum += double(w.mvSum);
    s_.maSum += double(w.maSum);
    // The window's power is its mean voltage times its mean current, for
    // each of its readings: exact only while one of them holds still.
    s_.uwSum += double(w.mvSum) * double(w.maSum) / double(w.n);
    if (w.mvMin != w.mvMax && w.maMin != w.maMax)
        s_.powerFromTiers = true;
    s_.n += w.n;
}

void SpanAccumulator::addAnsweredReadings(const BlockSummary& b)
{
    if (b.n == 0)
        return;
    if (havePrevious_ && previousOk_)
        answered_.push_back(b.first - previousTime_);
    if (inGap_)
        s_.gapMs += b.first - gapStart_;
    inGap_ = false;
    if (b.medianInterval > 0)
        answered_.push_back(b.medianInterval);
    havePrevious_ = true;
    previousOk_ = true;
    previousTime_ = b.last;
    s_.addExtremes(b);
    s_.mvSum += b.mvSum;
    s_.maSum += b.maSum;
    s_.uwSum += b.uwSum;
    s_.n += b.n;
}

void SpanAccumulator::addWindows(const BlockSummary& b)
{
    breakRun();
    s_.missed += b.missed;
    tierMissed_ += b.missed;
    if (b.n == 0)
        return;
    s_.addExtremes(b);
    s_.mvSum += b.mvSum;
    s_.maSum += b.maSum;
    s_.uwSum += b.uwSum;
    s_.powerFromTiers = s_.powerFromTiers || b.powerFromTiers;
    s_.n += b.n;
}

void SpanAccumulator::addPeriodSamples(const std::vector<std::pair<qint64, bool>>& readings)
{
    for (size_t i = 1; i < readings.size(); ++i)
        if (readings[i].second && readings[i - 1].second)
            nearby_.push_back(readings[i].first - readings[i - 1].first);
}

SpanStatistics SpanAccumulator::finish()
{
    breakRun();
    if (!answered_.empty())
        s_.periodMs = median(answered_);
    else if (!nearby_.empty())
        s_.periodMs = median(nearby_);
    else
        s_.periodMs = kDefaultPeriodMs;
    const qint64 cadence = unanswered_.empty() ? s_.periodMs : median(unanswered_);
    // A run still going where a stretch of readings ends lasts to its last
    // unanswered poll and one poll more, within the span.
    for (const auto& [start, last] : openGaps_)
        s_.gapMs += std::min(span_.to, last + cadence) - start;
    if (tierMissed_ > 0) {
        s_.gapMs += tierMissed_ * cadence;
        s_.gapFromTiers = true;
    }
    openGaps_.clear();
    return s_;
}
