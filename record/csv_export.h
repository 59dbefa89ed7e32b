#pragma once
#include <QIODevice>
#include <QStringList>

#include <functional>

#include "record/record_reader.h"

// What krn-record export writes: readings (or events) of the named
// supplies (all when none are named) in the inclusive range.
struct ExportRequest {
    qint64 from = 0;
    qint64 to = 0;
    QStringList supplies;
    bool events = false;
};

// Called now and then with the rows written so far and the time reached.
using ExportProgress = std::function<void(qint64 rows, qint64 timeMs)>;
// Asked now and then; true ends the export early (what was written so far
// stays in the output, and the result says it was cancelled).
using ExportCancelled = std::function<bool()>;

// Writes the CSV, line by line as the reader streams the rows, so memory
// stays the same for any range. Readings:
//   time,supply,voltage_V,current_A,power_W,status
// events:
//   time,supply,event,detail
// Times are ISO 8601 local time with milliseconds and offset; a reading
// without a reply has empty values and status "no_reply".
StoreResult ExportCsv(const RecordReader& reader, const ExportRequest& request, QIODevice& out,
                      const ExportProgress& progress = {}, const ExportCancelled& cancelled = {});

// A decimal of thousandths (or millionths), shortest form: 12340 -> "12.34".
QByteArray ScaledDecimal(qint64 value, int decimals);
