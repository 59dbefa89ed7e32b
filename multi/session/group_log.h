#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "multi/session/supply_slot.h"
#include "store/sql.h"
#include "store/store.h"

// A group log: the sample logs of chosen supplies, one block per slot in
// slot order, each up to its end marker (at most 1801 samples).
struct GroupLogBlock {
    int slot = 0;
    QString location;
    QString description;
    QList<MultiSample> samples; // index 0 newest
};
struct GroupLog {
    int period = 0; // seconds between samples
    QList<GroupLogBlock> blocks;
};

using SlotSelection = std::array<bool, MaxSupplies>;

// Calls `each(slot, supply)` for every selected slot of the roster, in slot
// order (a group log's blocks, a group printout's pages).
template <class Each>
void ForEachSelectedSlot(const SupplySlot* roster, const SlotSelection& selected, Each&& each)
{
    for (int i = 0; i < MaxSupplies; ++i)
        if (selected[size_t(i)])
            each(i, roster[i]);
}

// The blocks of the selected slots, each up to its end marker.
GroupLog GroupLogFromSlots(const SupplySlot* roster, const SlotSelection& selected, int period);

// Puts a loaded group log into the slots: every log is emptied first; each
// block's slot becomes connected and visible with the block's texts and
// samples (an end marker after the last). Returns the first block's slot,
// or -1 when there is none.
int ApplyGroupLog(const GroupLog& log, SupplySlot* roster);

// A number in its shortest decimal form (as ShortestText), made faster for
// the many values of a group log.
QString GroupNumberText(float value);

// ---- the .xls file (tab-separated text, CR LF line ends) ----

// One block per slot: "Type:LOG"; "ID:nn" TAB "Location:..." TAB
// "Description:..."; "Time(S)" TAB "Voltage(mV)" TAB "Current(mA)"; then a
// line per sample: age in seconds, volts x 100, amperes x 1000 (a sample
// without a reading: the time alone between blanks). Tabs and line breaks
// inside texts are written as blanks so the file reads back the same.
QByteArray WriteGroupXls(const GroupLog& log);

// The proposed export name: "Now-Group-yyyymmdd-hhmmss.xls".
QString GroupXlsProposedName(const QDateTime& now);
// The path an export goes to: the extension forced to ".xls" as table files
// force ".csv" ("group.txt" gives "group.xls").
QString GroupXlsPath(const QString& chosen);

// ---- group logs in the store ----

// The rows of a saved log's table in order (Time, Voltage, Current): per
// block a header row "Addr:nn", "Loca:" + location, "Desc:" + description,
// then a row per sample up to the end marker: age, volts, amperes. `row`
// returns false to stop; so does this function then.
template <class RowFn>
bool ForEachGroupTableRow(const GroupLog& log, RowFn&& row)
{
    for (const GroupLogBlock& b : log.blocks) {
        if (!row(QStringLiteral("Addr:") + SlotId(b.slot), QStringLiteral("Loca:") + b.location,
                 QStringLiteral("Desc:") + b.description))
            return false;
        for (int i = 0; i < b.samples.size() && !b.samples[i].isEnd(); ++i)
            if (!row(QString::number(qint64(log.period) * i), GroupNumberText(b.samples[i].voltage),
                     GroupNumberText(b.samples[i].current)))
                return false;
    }
    return true;
}

inline constexpr char GroupTablePrefix[] = "Group_";

// Why a typed name cannot be a group log's name (empty when it can): only
// letters, digits and "_", and short enough that "Group_" + name fits the
// catalogue's TableName.
QString GroupLogNameProblem(const QString& name);

// Names of the saved group logs (without "Group_"), in catalogue order.
QStringList ListGroupLogs(Database& db);

// The existing table of that group log name (compared without regard to
// case, as the engine does), or nothing.
std::optional<QString> ExistingGroupTable(Database& db, const QString& name);

// Saves the log as table "Group_" + name with its catalogue row, replacing
// any log of that name: all in one transaction, so the store holds the old
// log or the new one, whole. `now` dates the catalogue row. Header rows keep
// the whole location and description ("Loca:" / "Desc:" + the text).
StoreResult SaveGroupLog(Database& db, const QString& name, const GroupLog& log, const QDateTime& now);

// Reads a saved log (its period from the catalogue); nothing when it is not
// there or cannot be read.
std::optional<GroupLog> OpenGroupLog(Database& db, const QString& name, QString* error = nullptr);

// Deletes the table and its catalogue row in one transaction.
StoreResult DeleteGroupLog(Database& db, const QString& name);
