#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class Store;

// The file named by "--import-alarms FILE" (or "--import-alarms=FILE"); an
// empty name when the option has no file; nothing when it is not given.
std::optional<QString> ImportAlarmsOption(const QStringList& arguments);

// Imports the rule file into the store for an unattended start. Returns
// empty on success, else why it was refused ("FILE: line 3: unknown field
// \"limt\"; the stored alarm rules are unchanged").
QString ImportAlarmsAtStartup(Store& store, const QString& file);
