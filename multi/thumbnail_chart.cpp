#include "multi/thumbnail_chart.h"

void ThumbnailChartCurves(const SupplySlot& slot, int periodSeconds, ThumbnailCurves& out)
{
    out.voltage.clear();
    out.current.clear();
    out.power.clear();
    const double p = periodSeconds;
    const bool drawV = slot.MaxV > slot.MinV;
    const bool drawC = slot.MaxC > slot.MinC;
    const bool drawW = slot.MaxW > slot.MinW;
    const LogBuffer& s = slot.Samples;
    for (int k = 0; k < LogCapacity - 1; ++k) {
        const MultiSample& a = s[k];
        if (a.isEnd())
            break;
        const MultiSample& b = s[k + 1];
        if (a.voltage < 0 || b.voltage < 0)
            continue;
        const double x1 = k * p;
        const double x2 = (k + 1) * p;
        if (!(x1 < slot.MaxT) || !(x2 > slot.MinT))
            continue;
        if (drawV)
            out.voltage.emplace_back(x1, (a.voltage - slot.MinV) / (slot.MaxV - slot.MinV), x2,
                                     (b.voltage - slot.MinV) / (slot.MaxV - slot.MinV));
        if (drawC)
            out.current.emplace_back(x1, (a.current - slot.MinC) / (slot.MaxC - slot.MinC), x2,
                                     (b.current - slot.MinC) / (slot.MaxC - slot.MinC));
        if (drawW)
            out.power.emplace_back(x1, (a.power() - slot.MinW) / (slot.MaxW - slot.MinW), x2,
                                   (b.power() - slot.MinW) / (slot.MaxW - slot.MinW));
    }
}
