#include "multi/print_group_log.h"

#include "common/number_format.h"

#include <memory>

GroupPrintContent GroupPrintOf(const SupplySlot* roster, const SlotSelection& selected, int period,
                               const QDateTime& now)
{
    GroupPrintContent c;
    c.period = period;
    c.now = now;
    ForEachSelectedSlot(roster, selected, [&c](int slot, const SupplySlot& s) {
        GroupPrintSupply p;
        p.slot = slot;
        p.location = s.Location;
        p.description = s.Description;
        p.samples = s.Samples;
        p.scales.VMax = s.MaxV;
        p.scales.VMin = s.MinV;
        p.scales.CMax = s.MaxC;
        p.scales.CMin = s.MinC;
        p.scales.WMax = s.MaxW;
        p.scales.WMin = s.MinW;
        p.scales.TLeft = s.MaxT;
        p.scales.TRight = s.MinT;
        c.supplies.push_back(std::move(p));
    });
    return c;
}

LogPrintPage GroupLogPrintPage(const GroupPrintSupply& s, int period, const QDateTime& now, double width,
                               double height)
{
    LogPrintPage page;
    page.description = s.description;
    page.locationLine = QStringLiteral("ID: ") + FormatNumber(s.slot, QStringLiteral("00")) + QStringLiteral("  (")
                        + s.location + QLatin1Char(')');
    page.samplingLine = QStringLiteral("Sampling Time: ") + QString::number(period) + QLatin1Char('S');
    page.stamps = {{PrintStampX(width), QStringLiteral("Now Time: ") + PrintStampText(now)}};
    page.scales = s.scales;
    page.powerPattern = QStringLiteral("0");
    page.log = &s.samples;
    page.interval = float(period);
    page.frame = QRectF(20, 40, width - 55, height - 85);
    return page;
}

bool PrintGroupLog(QPagedPaintDevice& device, const GroupPrintContent& c)
{
    return PrintDocument(device, [&c](PrintPage& page) {
        for (std::size_t i = 0; i < c.supplies.size(); ++i) {
            if (i > 0 && !page.newPage())
                return false;
            const LogPrintPage p = GroupLogPrintPage(c.supplies[i], c.period, c.now, page.width(), page.height());
            if (!PrintLogPage(page, p))
                return false;
        }
        return true;
    });
}

PrintJob GroupLogPrintJob(GroupPrintContent content)
{
    PrintJob job;
    if (content.supplies.empty())
        return job;
    job.title = QStringLiteral("Print Data Log");
    job.proposedPdf = QStringLiteral("Now-Group-") + content.now.toString(QStringLiteral("yyyyMMdd-HHmmss"))
                      + QStringLiteral(".pdf");
    // Shared: the preview renders again on every page set-up change.
    auto shared = std::make_shared<const GroupPrintContent>(std::move(content));
    job.render = [shared](QPagedPaintDevice& d) { return PrintGroupLog(d, *shared); };
    return job;
}
