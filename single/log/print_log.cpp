#include "single/log/print_log.h"

#include "common/number_format.h"

LogPrintPage SingleLogPrintPage(const LogPrintInput& in)
{
    LogPrintPage page;
    page.description = in.description;
    page.locationLine = QStringLiteral("Location: ") + in.location;
    // "No view" shows no log; the live interval is the one in use then.
    const LogView shown = in.view == LogView::None ? LogView::Now : in.view;
    page.samplingLine = QStringLiteral("Sampling Time: ") + ShortestText(in.data.interval(shown)) + QLatin1Char('S');
    if (in.view == LogView::Log) {
        page.stamps.push_back({150, QStringLiteral("Log Time: ") + (in.logTime.isValid() ? PrintStampText(in.logTime) : QString())});
        page.stamps.push_back({220, QStringLiteral("Print Time: ") + PrintStampText(in.now)});
    } else {
        page.stamps.push_back({220, QStringLiteral("Now Time: ") + PrintStampText(in.now)});
    }
    page.scales = in.scales;
    page.log = in.data.log(in.view);
    page.interval = in.data.interval(in.view);
    page.frame = QRectF(QPointF(20, 40), QPointF(250, 165));
    return page;
}

bool PrintLogChart(QPagedPaintDevice& device, const LogPrintInput& input)
{
    // The page refers to the input's log: it is built and printed here.
    const LogPrintPage page = SingleLogPrintPage(input);
    return PrintDocument(device, [&page](PrintPage& p) { return PrintLogPage(p, page); });
}
