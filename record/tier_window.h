#pragma once
#include <QtGlobal>

class Statement;

// One tier window of one supply as it fills: counts and min/sum/max of the
// millivolts and milliamperes of its readings with a reply.
struct TierWindow {
    int tier = 0;       // seconds
    qint64 start = 0;   // ms, a multiple of the tier
    qint64 n = 0;
    qint64 missed = 0;
    qint64 mvMin = 0, mvSum = 0, mvMax = 0;
    qint64 maMin = 0, maSum = 0, maMax = 0;

    void addReply(qint64 mv, qint64 ma);
    void addMissed() { ++missed; }
    bool operator==(const TierWindow&) const = default;
};

// The start of the tier window a time falls in.
qint64 TierWindowStart(qint64 timeMs, int tierSeconds);

// Adds the readings of `part` (the same window, counted apart) to `into`.
void MergeTierWindow(TierWindow& into, const TierWindow& part);

// Reads n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max (in
// that order, from column `first` on) of a tiers row.
void ReadTierCounts(TierWindow& window, const Statement& row, int first);
