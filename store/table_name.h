#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class Database;

// Longest table name the store accepts: the catalogue's TableName field holds
// 50 characters, so a longer group-log name could not be found again.
inline constexpr int MaxTableNameLength = 50;

// A table name may come from operator input (group logs): only letters,
// digits and underscores, 1 to MaxTableNameLength characters, and not the
// engine's reserved "sqlite_" prefix.
bool IsValidTableName(const QString& name);

// The name as a quoted SQL identifier ("E_" -> "\"E_\""), or nothing when the
// name is not valid. Every table name that goes into SQL passes through here.
std::optional<QString> QuotedTableName(const QString& name);

// Quotes any identifier, doubling embedded quotes. Used for column names that
// were checked against the table's own columns.
QString QuoteIdentifier(const QString& name);

// Names of the tables in the store, in creation order (engine tables left out).
QStringList TableNames(Database& db, QString* error = nullptr);
