#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "store/sql.h"

// Field types of the store and the SQLite column types they map to:
//   Text(n)          TEXT(n)  - TEXT affinity; the size is kept in the file and
//                               the record set cuts written text to n characters
//   Integer, Long    INTEGER
//   Single           REAL
//   Boolean          INTEGER  - 0 or 1
//   Date, Time       TEXT     - ISO 8601 text ("2024-05-31", "14:03:09")
enum class FieldType { Text, Integer, Long, Single, Boolean, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for Text
};

QString SqlColumnType(const FieldDef& field);

// The tables every store has, in the order they are checked and created.
// AlarmRules holds the alarm rules (one row a rule).
inline const QStringList StoreTables = {QStringLiteral("SYS"), QStringLiteral("MultiPS"),
                                        QStringLiteral("DescriptionT"), QStringLiteral("E_"),
                                        QStringLiteral("AlarmRules")};

// Fields of one of the store tables, in order; empty for any other name.
// New MultiPS tables also get the per-tab description fields DescriptionW,
// DescriptionE and DescriptionL after Description.
QList<FieldDef> StoreTableFields(const QString& name);

// Creates a table with these fields, in order. The name must be a valid table
// name (see IsValidTableName); it is quoted, never pasted.
StoreResult CreateTable(Database& db, const QString& name, const QList<FieldDef>& fields);

// Drops a table (for replacing or deleting a saved group log).
StoreResult DropTable(Database& db, const QString& name);
