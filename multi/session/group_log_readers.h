#pragma once
#include <QByteArrayView>
#include <optional>

#include "multi/session/group_log.h"

// The readers of group logs from outside: the .xls file and the rows of a
// stored log's table. Both hold every number they read to what its
// variable can take, so no file or table, however damaged, overflows one.

// The largest .xls file read: a 32-supply export of full logs is about
// 1.3 MB; anything much larger is not a group log.
inline constexpr qint64 MaxGroupXlsBytes = 4 << 20;
// A sample period read from a file or the catalogue: 1 s .. a day; any other
// value is not used (the log keeps period 0: the console's own stays).
inline constexpr int MaxGroupLogPeriod = 86400;
// A voltage or current read back: held to +-1e5, far beyond any supply's,
// so the charts' arithmetic and a later export stay finite.
inline constexpr float MaxGroupLogValue = 1e5f;
// Texts read back are bounded by the roster fields they come from.
inline constexpr int MaxGroupLocation = 20;
inline constexpr int MaxGroupDescription = 255;

// Reads a file written by WriteGroupXls (or by earlier versions): nothing
// when it does not start with "Type:LOG". Lines are split at tabs; "ID:",
// "Location:" and "Description:" are found by prefix; a block whose ID is
// not a whole number 0..31 is skipped; at most 1801 samples per block;
// missing numbers count as -1000. The period is the time of a block's
// second sample.
std::optional<GroupLog> ReadGroupXls(QByteArrayView bytes);

// The period a file's or the catalogue's number gives: the whole number
// when it is 1 .. MaxGroupLogPeriod, else 0.
int GroupLogPeriod(double seconds);

// Builds a group log from the rows of its table, in ID order. A row whose
// Time begins with "A" ("Addr:nn") starts the block of slot nn (a number
// that is not a whole 0..31 starts none, and its rows are dropped), with
// the location and description from the sixth character of Voltage and
// Current; any other row is the next sample of the block (at most 1801).
class GroupLogTableReader {
public:
    explicit GroupLogTableReader(double cataloguePeriod);
    // A null Voltage or Current is nothing.
    void addRow(QByteArrayView time, std::optional<QByteArrayView> voltage, std::optional<QByteArrayView> current);
    GroupLog take() { return std::move(log_); }

private:
    GroupLog log_;
    GroupLogBlock* block_ = nullptr;
};
