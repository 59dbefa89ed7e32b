#include "single/log/print_log.h"

#include "common/number_format.h"

LogPrintPage SingleLogPrintPage(const LogPrintInput& in, double width, double height)
{
    LogPrintPage page;
    page.description = in.description;
    page.locationLine = QStringLiteral("Location: ") + in.location;
    // "No view" shows no log; the live interval is the one in use then.
    const LogView shown = in.view == LogView::None ? LogView::Now : in.view;
    page.samplingLine = QStringLiteral("Sampling Time: ") + ShortestText(in.data.interval(shown)) + QLatin1Char('S');
    if (in.view == LogView::Log) {
        page.stamps.push_back({PrintSecondStampX(width),
                               QStringLiteral("Log Time: ") + (in.logTime.isValid() ? PrintStampText(in.logTime) : QString())});
        page.stamps.push_back({PrintStampX(width), QStringLiteral("Print Time: ") + PrintStampText(in.now)});
    } else {
        page.stamps.push_back({PrintStampX(width), QStringLiteral("Now Time: ") + PrintStampText(in.now)});
    }
    page.scales = in.scales;
    page.log = in.data.log(in.view);
    page.interval = in.data.interval(in.view);
    page.frame = SingleLogPrintFrame(width, height);
    return page;
}

bool PrintLogChart(QPagedPaintDevice& device, const LogPrintInput& input)
{
    return PrintDocument(device, [&input](PrintPage& p) {
        // The page refers to the input's log: it is built and printed here,
        // for the size and orientation of the page it is printed on.
        return PrintLogPage(p, SingleLogPrintPage(input, p.width(), p.height()));
    });
}
