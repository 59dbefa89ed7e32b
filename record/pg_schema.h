#pragma once
#include <QList>
#include <QString>

// The recording's tables in PostgreSQL: the SQLite day files' schema with
// the bench as a column, one set of tables for every bench of a lab, and
// the uploads table that says how far each bench's day files have been
// sent (updated in the same transaction as the rows it counts).
struct PgSchemaObject {
    QString name; // as to_regclass() finds it on the search path
    QString sql;  // what makes it
};
// In the order they are made (references after what they refer to).
QList<PgSchemaObject> PgSchemaObjects();
