#pragma once
#include <array>

#include "multi/session/group_log.h"
#include "multi/session/supply_slot.h"

// Where the slots on screen come from: live polling, a group log read from
// the store, or one read from an .xls file.
enum class LogSource { Live, Table, File };

// A loaded group log in slots of its own, so the live slots keep their
// samples, addresses and poll counts while it is shown. Each slot starts as
// a copy of the live one (its ID, address and scales); the log's blocks then
// give it their texts and samples, and every slot without a block is
// neither connected nor visible.
class DisplayedLog {
public:
    LogSource source() const { return source_; }
    bool isLive() const { return source_ == LogSource::Live; }
    // Shows the log; returns its first block's slot, or -1 when it has none.
    int show(const GroupLog& log, LogSource source, const SupplySlot* live);
    // Back to the live slots: the loaded samples are dropped.
    void clear();
    const SupplySlot& slot(int i) const { return slots_[size_t(i)]; }
    const SupplySlot* all() const { return slots_.data(); }
    // The log's sample period, seconds; 0 when it gave none.
    int period() const { return period_; }
    int visibleCount() const;
    // A slot's chart scales were changed: the shown copy takes them too.
    void takeScales(int slot, const SupplySlot& from);

private:
    LogSource source_ = LogSource::Live;
    int period_ = 0;
    std::array<SupplySlot, MaxSupplies> slots_{};
};
