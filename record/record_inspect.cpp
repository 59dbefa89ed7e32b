#include "record/record_inspect.h"

#include <QFileInfo>
#include <QMap>

#include <algorithm>

#include "record/record_reader.h"
#include "record/record_schema.h"
#include "record/time_text.h"
#include "store/sql.h"

namespace {

qint64 scalar(Database& db, const QString& sql, const QVariantList& values = {})
{
    Statement s(db, sql);
    s.bindAll(values);
    return s.step() == Statement::Step::Row ? s.columnInt64(0) : -1;
}

QString sizeText(qint64 bytes)
{
    return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 2);
}

struct SupplySummary {
    qint64 rows = 0, missed = 0;
    qint64 first = 0, last = 0;
    QString address, location, description;
};

// Why a day file cannot be read as a recording; empty when it can.
QString unreadableReason(Database& db)
{
    Statement s(db, QStringLiteral("SELECT COUNT(*), MIN(time), MAX(time) FROM readings"));
    if (s.ok() && s.step() == Statement::Step::Row)
        return {};
    return s.error().isEmpty() ? QStringLiteral("no readings table") : s.error();
}

} // namespace

QStringList RecordingInfo(const QString& folder, bool* unreadable)
{
    QStringList lines;
    LocalTimeText times;
    const RecordReader reader(folder);
    const QStringList files = reader.files();
    qint64 total = 0;
    QMap<QString, SupplySummary> supplies;
    lines << QStringLiteral("folder %1: %2 file(s)").arg(folder).arg(files.size());
    for (const QString& path : files) {
        const qint64 size = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
        total += size;
        Database db;
        if (StoreResult r = db.open(path, Database::OpenMode::ReadOnly); !r) {
            lines << QStringLiteral("  %1: cannot be read: %2").arg(QFileInfo(path).fileName(), r.error);
            if (unreadable)
                *unreadable = true;
            continue;
        }
        if (const QString why = unreadableReason(db); !why.isEmpty()) {
            lines << QStringLiteral("  %1  %2  cannot be read: %3").arg(QFileInfo(path).fileName(), sizeText(size), why);
            if (unreadable)
                *unreadable = true;
            continue;
        }
        const qint64 readings = scalar(db, QStringLiteral("SELECT COUNT(*) FROM readings"));
        const qint64 events = scalar(db, QStringLiteral("SELECT COUNT(*) FROM events"));
        const qint64 first = scalar(db, QStringLiteral("SELECT MIN(time) FROM readings"));
        const qint64 last = scalar(db, QStringLiteral("SELECT MAX(time) FROM readings"));
        lines << QStringLiteral("  %1  %2  readings %3  events %4  %5 .. %6")
                     .arg(QFileInfo(path).fileName(), sizeText(size))
                     .arg(readings)
                     .arg(events)
                     .arg(readings ? times.format(first) : QStringLiteral("-"), readings ? times.format(last) : QStringLiteral("-"));
        Statement s(db, QStringLiteral("SELECT s.name, s.address, s.location, s.description, COUNT(r.time),"
                                       " SUM(r.status <> 0), MIN(r.time), MAX(r.time) FROM supplies s"
                                       " LEFT JOIN readings r ON r.supply = s.id GROUP BY s.id ORDER BY s.id"));
        while (s.step() == Statement::Step::Row) {
            SupplySummary& sum = supplies[s.column(0).toString()];
            const qint64 n = s.columnInt64(4);
            if (n > 0) {
                sum.first = sum.rows ? std::min(sum.first, s.columnInt64(6)) : s.columnInt64(6);
                sum.last = std::max(sum.last, s.columnInt64(7));
            }
            sum.rows += n;
            sum.missed += s.columnInt64(5);
            sum.address = s.column(1).toString();
            sum.location = s.column(2).toString();
            sum.description = s.column(3).toString();
        }
    }
    lines << QStringLiteral("total %1").arg(sizeText(total));
    for (auto it = supplies.constBegin(); it != supplies.constEnd(); ++it) {
        const SupplySummary& s = it.value();
        lines << QStringLiteral("supply %1  address %2  location %3  description %4")
                     .arg(it.key(), s.address.isEmpty() ? QStringLiteral("-") : s.address,
                          s.location.isEmpty() ? QStringLiteral("-") : s.location,
                          s.description.isEmpty() ? QStringLiteral("-") : s.description);
        if (s.rows == 0) {
            lines << QStringLiteral("  no readings");
            continue;
        }
        lines << QStringLiteral("  readings %1 (no reply %2)  %3 .. %4")
                     .arg(s.rows)
                     .arg(s.missed)
                     .arg(times.format(s.first), times.format(s.last));
        // Gaps from the shortest tier's windows: a stretch without any
        // reading longer than three times the usual spacing of the windows
        // (and at least 3 min).
        QList<TierWindow> windows;
        reader.tiers(it.key(), TierSeconds[0], s.first - TierSeconds[0] * 1000, s.last, windows);
        QList<qint64> steps;
        for (int i = 1; i < windows.size(); ++i)
            steps.append(windows[i].start - windows[i - 1].start);
        if (steps.isEmpty())
            continue;
        QList<qint64> sorted = steps;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        const qint64 threshold = std::max<qint64>(180000, 3 * sorted[sorted.size() / 2]);
        int gaps = 0;
        for (int i = 0; i < steps.size(); ++i) {
            if (steps[i] <= threshold)
                continue;
            if (++gaps <= 20)
                lines << QStringLiteral("  gap %1 .. %2 (%3 min)")
                             .arg(times.format(windows[i].start + TierSeconds[0] * 1000), times.format(windows[i + 1].start))
                             .arg(double(steps[i] - TierSeconds[0] * 1000) / 60000, 0, 'f', 1);
        }
        lines << QStringLiteral("  gaps %1").arg(gaps);
    }
    return lines;
}

RecordingCheck CheckRecording(const QString& folder)
{
    RecordingCheck check;
    const QStringList files = DayFilesIn(folder);
    if (files.isEmpty())
        check.lines << QStringLiteral("%1: no recording files").arg(folder);
    for (const QString& path : files) {
        const RecordingCheck one = CheckRecordingFile(path);
        check.lines += one.lines;
        check.damaged = check.damaged || one.damaged;
    }
    return check;
}

RecordingCheck CheckRecordingFile(const QString& path)
{
    RecordingCheck check;
    const QString name = QFileInfo(path).fileName();
    Database db;
    if (StoreResult r = db.open(path, Database::OpenMode::ReadOnly); !r) {
        check.lines << QStringLiteral("%1: cannot open: %2").arg(name, r.error);
        check.damaged = true;
        return check;
    }
    QStringList faults;
    {
        Statement s(db, QStringLiteral("PRAGMA integrity_check"));
        QStringList messages;
        while (s.step() == Statement::Step::Row)
            messages << s.column(0).toString();
        if (!s.ok())
            messages << s.error();
        if (messages != QStringList{QStringLiteral("ok")})
            faults << QStringLiteral("integrity: %1").arg(messages.join(QStringLiteral("; ")));
    }
    if (faults.isEmpty()) {
        for (int tier : TierSeconds) {
            // Every window as the readings give it, against the rows kept.
            const QString fromReadings = QStringLiteral(
                "SELECT supply, (time / ?1) * ?1, SUM(status = 0), SUM(status <> 0), MIN(mv), SUM(mv), MAX(mv),"
                " MIN(ma), SUM(ma), MAX(ma) FROM readings GROUP BY supply, time / ?1");
            const QString kept = QStringLiteral(
                "SELECT supply, start, n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max FROM tiers"
                " WHERE tier = ?2");
            const QVariantList values = {qint64(tier) * 1000, tier};
            const qint64 missing =
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM (%1 EXCEPT %2)").arg(fromReadings, kept), values);
            const qint64 extra =
                scalar(db, QStringLiteral("SELECT COUNT(*) FROM (%2 EXCEPT %1)").arg(fromReadings, kept), values);
            if (missing < 0 || extra < 0)
                faults << QStringLiteral("tier %1 s: cannot compare with the readings").arg(tier);
            else if (missing || extra)
                faults << QStringLiteral("tier %1 s: %2 window(s) differ from the readings, %3 without them")
                              .arg(tier)
                              .arg(missing)
                              .arg(extra);
        }
    }
    if (faults.isEmpty()) {
        check.lines << QStringLiteral("%1: ok").arg(name);
    } else {
        check.damaged = true;
        for (const QString& f : faults)
            check.lines << QStringLiteral("%1: %2").arg(name, f);
    }
    return check;
}
