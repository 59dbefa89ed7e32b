#pragma once
#include <QStringList>

// The recording's tables in PostgreSQL: the SQLite day files' schema with
// the bench as a column, one set of tables for every bench of a lab, and
// the uploads table that says how far each bench's day files have been
// sent (updated in the same transaction as the rows it counts).
QStringList PgSchemaStatements();
