#include "multi/session/displayed_log.h"

int DisplayedLog::show(const GroupLog& log, LogSource source, const SupplySlot* live)
{
    source_ = source;
    period_ = log.period;
    for (int i = 0; i < MaxSupplies; ++i)
        slots_[size_t(i)] = live[i];
    return ApplyGroupLog(log, slots_.data());
}

void DisplayedLog::clear()
{
    source_ = LogSource::Live;
    period_ = 0;
    for (SupplySlot& s : slots_)
        s = SupplySlot();
}

int DisplayedLog::visibleCount() const
{
    int visible = 0;
    for (const SupplySlot& s : slots_)
        visible += s.Visible ? 1 : 0;
    return visible;
}

void DisplayedLog::takeScales(int slot, const SupplySlot& from)
{
    if (slot < 0 || slot >= MaxSupplies || isLive())
        return;
    SupplySlot& s = slots_[size_t(slot)];
    s.MaxV = from.MaxV, s.MinV = from.MinV;
    s.MaxC = from.MaxC, s.MinC = from.MinC;
    s.MaxW = from.MaxW, s.MinW = from.MinW;
    s.MaxT = from.MaxT, s.MinT = from.MinT;
}
