#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "history/model/time_span.h"
#include "history/model/value_extremes.h"
#include "history/model/block_cache.h"
#include "record/tier_window.h"

// One supply's readings between two cursors. Each reading with a reply
// stands for one sampling period of its supply (the median interval between
// its answered readings next to each other), so a charge is the sum of the
// currents times the period. Readings without a reply are left out of every
// figure; a run of them is a gap that lasts from its first one to the next
// answered reading.
struct SpanStatistics : ValueExtremes {
    qint64 n = 0;
    qint64 missed = 0;
    double mvSum = 0, maSum = 0, uwSum = 0;
    qint64 periodMs = 0;
    qint64 gapMs = 0;
    // Figures that come from tier windows (averages and extremes of voltage
    // and current), not from the readings' own products: power and energy,
    // and the length of gaps inside whole windows (counted, not timed).
    bool powerFromTiers = false;
    bool gapFromTiers = false;

    double avgV() const { return n ? mvSum / double(n) / 1e3 : 0; }
    double avgA() const { return n ? maSum / double(n) / 1e3 : 0; }
    double avgW() const { return n ? uwSum / double(n) / 1e6 : 0; }
    double ampHours() const { return maSum / 1e3 * double(periodMs) / 3.6e6; }
    double wattHours() const { return uwSum / 1e6 * double(periodMs) / 3.6e6; }
};

// Builds one supply's statistics over a span from its readings in time
// order (each stretch of them begun with breakRun()) and whole tier windows
// inside it; period samples may also come from readings just outside.
class SpanAccumulator {
public:
    explicit SpanAccumulator(TimeSpan span) : span_(span) {}
    void breakRun();
    void addReading(qint64 time, bool ok, qint64 mv, qint64 ma);
    void addWindow(const TierWindow& window);
    // A whole block of readings all answered, or of whole windows.
    void addAnsweredReadings(const BlockSummary& block);
    void addWindows(const BlockSummary& block);
    // Readings near the span, in time order, only for the period.
    void addPeriodSamples(const std::vector<std::pair<qint64, bool>>& readings);
    SpanStatistics finish();

private:
    TimeSpan span_;
    SpanStatistics s_;
    std::vector<qint64> answered_, unanswered_; // intervals
    std::vector<qint64> nearby_;
    bool havePrevious_ = false;
    bool previousOk_ = false;
    qint64 previousTime_ = 0;
    bool inGap_ = false;
    qint64 gapStart_ = 0, lastMissed_ = 0;
    qint64 tierMissed_ = 0;
    std::vector<std::pair<qint64, qint64>> openGaps_; // runs ended by the span: start, last missed
};

// One supply's value at a time: its last reading at or before it (looked
// for up to a minute back).
struct ValueAt {
    qint64 time = 0;
    bool ok = false;
    qint64 mv = 0, ma = 0;
};
constexpr qint64 ValueLookBackMs = 60'000;

// The pieces a span splits into: whole windows of a tier (tierSeconds > 0),
// or raw readings (0), together covering the span exactly.
struct SpanPiece {
    int tierSeconds = 0;
    TimeSpan span;
};
std::vector<SpanPiece> SplitSpan(TimeSpan span);

// Up to this many readings between the cursors (all supplies shown) the
// figures come from the readings themselves.
constexpr qint64 ReadingsForExactFigures = 400'000;
