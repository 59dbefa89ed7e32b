#include "record/record_schema.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>

#include "store/sql.h"

namespace {

constexpr int kSchemaVersion = 1;

// Times are integer milliseconds since the epoch (UTC). Volts and amperes
// are integer millivolts and milliamperes, exact for every value the supply
// reports (volts in hundredths, amperes in thousandths). A reading without
// a reply keeps its row: status 1, no values.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS clock(time INTEGER PRIMARY KEY, utc_offset_s INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS supplies(id INTEGER PRIMARY KEY, bench TEXT NOT NULL, name TEXT NOT NULL,"
    " address TEXT, location TEXT, description TEXT, rated_v REAL, rated_a REAL, since INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS readings(supply INTEGER NOT NULL, time INTEGER NOT NULL, mv INTEGER,"
    " ma INTEGER, status INTEGER NOT NULL, PRIMARY KEY(supply, time)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, time INTEGER NOT NULL, supply INTEGER,"
    " name TEXT NOT NULL, detail TEXT)",
    "CREATE INDEX IF NOT EXISTS events_time ON events(time)",
    // Readings written after a later one of the same supply row (the clock
    // was set back): whoever follows the file by time (the server upload)
    // finds them here, in the order they were written. Empty while the
    // clock only goes forward; files without the table are read as before.
    "CREATE TABLE IF NOT EXISTS late_readings(id INTEGER PRIMARY KEY, supply INTEGER NOT NULL,"
    " time INTEGER NOT NULL)",
    // One row per supply and tier window (tier in seconds, start a
    // multiple of it): the readings with a reply (n), those without
    // (missed), and min/sum/max of their millivolts and milliamperes; the
    // average is sum / n. Sums keep a window exact when it grows later.
    "CREATE TABLE IF NOT EXISTS tiers(tier INTEGER NOT NULL, supply INTEGER NOT NULL, start INTEGER NOT NULL,"
    " n INTEGER NOT NULL, missed INTEGER NOT NULL, mv_min INTEGER, mv_sum INTEGER, mv_max INTEGER,"
    " ma_min INTEGER, ma_sum INTEGER, ma_max INTEGER, PRIMARY KEY(tier, supply, start)) WITHOUT ROWID",
    // The readings with names and units, for anyone looking at the file.
    "CREATE VIEW IF NOT EXISTS reading_values AS SELECT r.time AS time, s.name AS supply,"
    " r.mv / 1000.0 AS voltage_V, r.ma / 1000.0 AS current_A, r.mv * r.ma / 1000000.0 AS power_W,"
    " CASE r.status WHEN 0 THEN 'ok' ELSE 'no_reply' END AS status"
    " FROM readings r JOIN supplies s ON s.id = r.supply",
    "CREATE VIEW IF NOT EXISTS tier_values AS SELECT t.tier AS tier, s.name AS supply, t.start AS start,"
    " t.n AS n, t.missed AS missed, t.mv_min / 1000.0 AS voltage_min_V,"
    " t.mv_sum / 1000.0 / t.n AS voltage_avg_V, t.mv_max / 1000.0 AS voltage_max_V,"
    " t.ma_min / 1000.0 AS current_min_A, t.ma_sum / 1000.0 / t.n AS current_avg_A,"
    " t.ma_max / 1000.0 AS current_max_A FROM tiers t JOIN supplies s ON s.id = t.supply",
};

QString tierList()
{
    QStringList tiers;
    for (int t : TierSeconds)
        tiers << QString::number(t);
    return tiers.join(QLatin1Char(','));
}

} // namespace

QString DayFileName(const QDate& day)
{
    return QStringLiteral("krn-%1.sqlite").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QDate DayOfFileName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^krn-(\\d{4}-\\d{2}-\\d{2})\\.sqlite$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    return m.hasMatch() ? QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd")) : QDate();
}

QStringList DayFilesIn(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("krn-*.sqlite")}, QDir::Files, QDir::Name))
        if (DayOfFileName(name).isValid())
            files.append(dir.filePath(name));
    return files;
}

QDate LocalDayOf(qint64 timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs, Qt::LocalTime).date();
}

qint64 LocalDayStartMs(const QDate& day)
{
    return day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
}

StoreResult PrepareRecordingFile(Database& db, const QDate& day, const QString& bench)
{
    // WAL: readers see the file while it grows, and a crash never leaves a
    // half-written transaction; NORMAL: a commit costs no sync of the WAL.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL", "PRAGMA wal_autocheckpoint=10000"}) {
        Statement s(db, QString::fromLatin1(pragma));
        if (!s.ok() || s.step() == Statement::Step::Error)
            return StoreResult::failure(s.error());
    }
    Transaction tx(db);
    if (!tx.begun())
        return tx.begun();
    for (const char* sql : kSchema)
        if (StoreResult r = db.exec(QString::fromLatin1(sql)); !r)
            return r;
    Statement meta(db, QStringLiteral("INSERT OR IGNORE INTO meta(key, value) VALUES(?, ?)"));
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("schema_version"), QString::number(kSchemaVersion)},
        {QStringLiteral("day"), day.toString(Qt::ISODate)},
        {QStringLiteral("bench"), bench},
        {QStringLiteral("time_zone"), QString::fromUtf8(QTimeZone::systemTimeZoneId())},
        {QStringLiteral("tiers"), tierList()},
    };
    for (const auto& [key, value] : rows) {
        meta.reset();
        meta.bindAll({key, value});
        if (StoreResult r = meta.run(); !r)
            return r;
    }
    return tx.commit();
}
