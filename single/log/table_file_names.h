#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

#include "common/file_names.h"

// The three kinds of table file, one per tab of the console that has a table.
enum class TableKind { Waveform, Steps, DataLog };

// The kind of table the tab of Tab1 holds: 0 waveform, 2 steps, 3 data log;
// no kind for the other tabs.
std::optional<TableKind> TableKindOfTab(int tabIndex);

// The type tag of line 1: "KRN_WFG", "KRN_ETP", "KRN_LOG".
QString TableTag(TableKind kind);
// The tab's caption: "Wave Form Generator", "External Timed Program", "Data Log".
QString TableCaption(TableKind kind);
// "Sorry ! The file isn't a '<caption>' table ."
QString WrongTableMessage(TableKind kind);
// A file of the tab's type that cannot be read: which file, that it is
// damaged, the line and what is wrong there.
QString DamagedTableMessage(TableKind kind, const QString& path, int line, const QString& what);

// The name proposed in the save dialog: "WFG-", "ETP-" or "Log-", the date
// and time "yyyymmdd-hhmmss" and ".csv".
QString ProposedTableFileName(TableKind kind, const QDateTime& when);
// The filter of both file dialogs.
QString TableFileFilter();

// ForceExtension with ".csv" (a name without a point just gets ".csv").
QString ForceCsvExtension(const QString& path);

// Notices for a file that could not be written or read.
QString SaveFailedMessage(const QString& path, const QString& reason);
QString OpenFailedMessage(const QString& path, const QString& reason);
// Notice for a file opened on a tab whose program is running.
QString TableBusyMessage(TableKind kind);
