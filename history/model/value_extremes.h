#pragma once
#include "record/tier_window.h"

// The least and greatest millivolts, milliamperes and microwatts seen.
struct ValueExtremes {
    bool covered = false; // a value was added
    qint64 mvMin = 0, mvMax = 0;
    qint64 maMin = 0, maMax = 0;
    qint64 uwMin = 0, uwMax = 0;

    void addValues(qint64 mv, qint64 ma);
    // A tier window's extremes (nothing when it has no reading with a
    // reply). Its power extremes are the products of the voltage and current
    // extremes: never narrower than the readings' own (values are not
    // negative), and the same whenever voltage or current held still.
    void addWindowExtremes(const TierWindow& window);
    void addExtremes(const ValueExtremes& other);
};
