#pragma once
#include "common/log_buffer.h"
#include "common/log_scales.h"
#include "paint/print_log_chart.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

// PrintLogChart of the "Data Log" tab: the log of the view shown with its
// interval, the chart's scales and the console's description and location.
struct LogPrintInput {
    QString description;  // TextDescrption
    QString location;     // TextLocation
    LogView view = LogView::Now;
    DataLogData data;
    LogScales scales;
    QDateTime now;        // the print time
    QDateTime logTime;    // "Log" view: when the log was written (the opened file's modification time)
};

// The page of the printout on a printable area of `width` x `height` mm:
// heading, frame (20, 40 to 250, 165 mm on landscape A4), stamps ("Now Time: "
// for the live log; "Log Time: " and "Print Time: " for a loaded one), the
// scales and the log of the view (no curves for no view).
LogPrintPage SingleLogPrintPage(const LogPrintInput& input, double width, double height);

// One page, laid out for the device's page; false when the printer failed.
bool PrintLogChart(QPagedPaintDevice& device, const LogPrintInput& input);
