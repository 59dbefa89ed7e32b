#pragma once
#include "ui/print_preview.h"
#include "paint/print_log_chart.h"
#include "multi/session/group_log.h"

#include <QDateTime>
#include <vector>

class QPagedPaintDevice;

// The group printout (action 17): one log chart page per picked supply, in
// slot order, with the supply's own samples and chart scales.

// What is printed of one supply: a copy, so the printout stays as it was
// picked while the preview is up and polling goes on.
struct GroupPrintSupply {
    int slot = 0;
    QString location;
    QString description;
    LogBuffer samples;
    LogScales scales; // the slot's MaxV/MinV, MaxC/MinC, MaxW/MinW, MaxT/MinT
};

struct GroupPrintContent {
    std::vector<GroupPrintSupply> supplies;
    int period = 0; // SamplePeriod, seconds
    QDateTime now;  // the "Now Time: " stamp
};

// The picked slots of the roster, in slot order.
GroupPrintContent GroupPrintOf(const SupplySlot* roster, const SlotSelection& selected, int period,
                               const QDateTime& now);

// The page of one supply on a printable area of `width` x `height` mm: the
// frame at 20, 40, as wide as the width less 55 and as high as the height
// less 85; "ID: nn  (location)", "Sampling Time: nS", "Now Time: ", power
// labels in whole watts.
LogPrintPage GroupLogPrintPage(const GroupPrintSupply& supply, int period, const QDateTime& now, double width,
                               double height);

// PrintGroupLog: every supply after the first on a new page; false when the
// printer failed (the printout ends there).
bool PrintGroupLog(QPagedPaintDevice& device, const GroupPrintContent& content);

// The preview's job ("Print Data Log"; the PDF proposed as
// "Now-Group-yyyymmdd-hhmmss.pdf"); an empty job when nothing is picked.
PrintJob GroupLogPrintJob(GroupPrintContent content);
