#pragma once
// Shared by the group-log fuzz targets: what every group log read from
// outside must hold, and sample values compared after a written round trip.
#include <cmath>

#include "fuzz/fuzz_check.h"
#include "multi/session/group_log_readers.h"

inline void CheckGroupLogBounds(const GroupLog& log)
{
    FUZZ_CHECK(log.period == 0 || (log.period >= 1 && log.period <= MaxGroupLogPeriod));
    for (const GroupLogBlock& b : log.blocks) {
        FUZZ_CHECK(b.slot >= 0 && b.slot < MaxSupplies);
        FUZZ_CHECK(b.samples.size() <= LogCapacity);
        FUZZ_CHECK(b.location.size() <= MaxGroupLocation && b.description.size() <= MaxGroupDescription);
        for (const MultiSample& m : b.samples) {
            FUZZ_CHECK(std::isfinite(m.voltage) && std::fabs(m.voltage) <= MaxGroupLogValue);
            FUZZ_CHECK(std::isfinite(m.current) && std::fabs(m.current) <= MaxGroupLogValue);
        }
    }
}

// Equal within the seven significant digits a written number keeps.
inline bool CloseValues(float a, float b)
{
    return a == b || std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b)) + 1e-6f;
}
