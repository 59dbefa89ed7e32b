#include "record/pg_schema.h"

QList<PgSchemaObject> PgSchemaObjects()
{
    return {
        {QStringLiteral("supplies"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS supplies(id BIGSERIAL PRIMARY KEY, bench TEXT NOT NULL,"
                        " name TEXT NOT NULL, address TEXT, location TEXT, description TEXT,"
                        " rated_v DOUBLE PRECISION, rated_a DOUBLE PRECISION, since BIGINT NOT NULL)")},
        {QStringLiteral("readings"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS readings(supply BIGINT NOT NULL REFERENCES supplies(id),"
                        " time BIGINT NOT NULL, mv INTEGER, ma INTEGER, status SMALLINT NOT NULL,"
                        " PRIMARY KEY(supply, time))")},
        {QStringLiteral("events"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS events(id BIGSERIAL PRIMARY KEY, bench TEXT NOT NULL,"
                        " time BIGINT NOT NULL, supply BIGINT REFERENCES supplies(id), name TEXT NOT NULL, detail TEXT)")},
        {QStringLiteral("events_time"), QStringLiteral("CREATE INDEX IF NOT EXISTS events_time ON events(bench, time)")},
        {QStringLiteral("tiers"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS tiers(tier INTEGER NOT NULL, supply BIGINT NOT NULL"
                        " REFERENCES supplies(id), start BIGINT NOT NULL, n BIGINT NOT NULL, missed BIGINT NOT NULL,"
                        " mv_min BIGINT, mv_sum BIGINT, mv_max BIGINT, ma_min BIGINT, ma_sum BIGINT, ma_max BIGINT,"
                        " PRIMARY KEY(tier, supply, start))")},
        {QStringLiteral("clock"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS clock(bench TEXT NOT NULL, time BIGINT NOT NULL,"
                        " utc_offset_s INTEGER NOT NULL, PRIMARY KEY(bench, time))")},
        {QStringLiteral("uploads"),
         QStringLiteral("CREATE TABLE IF NOT EXISTS uploads(bench TEXT NOT NULL, day TEXT NOT NULL, kind TEXT NOT NULL,"
                        " local_id BIGINT NOT NULL, value BIGINT NOT NULL, PRIMARY KEY(bench, day, kind, local_id))")},
    };
}
