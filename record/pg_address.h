#pragma once
#include <QString>

// A PostgreSQL address "postgresql://user[:password]@host[:port]/db[?options]"
// taken apart for Qt SQL's PostgreSQL driver. A password left out is found
// by the driver itself (PGPASSWORD, ~/.pgpass), which keeps it off the
// command line.
struct PgAddress {
    QString user, password, host, database, options;
    int port = 5432;
    bool valid = false;
    // The address for messages: never the password.
    QString shown() const;
};

PgAddress ParsePgAddress(const QString& url);
