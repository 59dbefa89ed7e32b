#include "multi/session/group_log.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

#include "common/file_names.h"
#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "multi/session/group_log_readers.h"
#include "store/table_name.h"

namespace {

QString flat(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

QString tableFor(const QString& name)
{
    return QLatin1String(GroupTablePrefix) + name;
}

} // namespace

QString GroupNumberText(float value)
{
    // Seven significant digits with trailing zeros dropped is the shortest
    // form; in fixed notation's range one conversion gives it.
    const float a = std::fabs(value);
    if (a >= 1e-4f && a < 1e7f) {
        char buf[32];
        const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
        if (end.ec == std::errc())
            return QString::fromLatin1(buf, int(end.ptr - buf));
    }
    return ShortestText(value);
}

GroupLog GroupLogFromSlots(const SupplySlot* roster, const SlotSelection& selected, int period)
{
    GroupLog log;
    log.period = period;
    ForEachSelectedSlot(roster, selected, [&log](int slot, const SupplySlot& s) {
        GroupLogBlock b;
        b.slot = slot;
        b.location = s.Location;
        b.description = s.Description;
        const int n = s.Samples.dataCount();
        b.samples.reserve(n);
        for (int k = 0; k < n; ++k)
            b.samples.append(s.Samples[k]);
        log.blocks.append(std::move(b));
    });
    return log;
}

int ApplyGroupLog(const GroupLog& log, SupplySlot* roster)
{
    for (int i = 0; i < MaxSupplies; ++i) {
        roster[i].Samples.markEnd(0);
        roster[i].Connect = false;
        roster[i].Visible = false;
    }
    int first = -1;
    for (const GroupLogBlock& b : log.blocks) {
        if (b.slot < 0 || b.slot >= MaxSupplies)
            continue;
        SupplySlot& s = roster[b.slot];
        s.Connect = true;
        s.Visible = true;
        s.Location = b.location;
        s.Description = b.description;
        const int n = std::min<int>(int(b.samples.size()), LogCapacity);
        for (int k = 0; k < n; ++k)
            s.Samples[k] = b.samples[k];
        if (n < LogCapacity)
            s.Samples.markEnd(n);
        if (first < 0)
            first = b.slot;
    }
    return first;
}

// ---------------------------------------------------------------- .xls

QByteArray WriteGroupXls(const GroupLog& log)
{
    QString out;
    const QString crlf = QStringLiteral("\r\n");
    for (const GroupLogBlock& b : log.blocks) {
        out += QStringLiteral("Type:LOG") + crlf;
        out += QStringLiteral("ID:") + SlotId(b.slot) + QStringLiteral("\tLocation:") + flat(b.location) +
               QStringLiteral("\tDescription:") + flat(b.description) + crlf;
        out += QStringLiteral("Time(S)\tVoltage(mV)\tCurrent(mA)") + crlf;
        for (int i = 0; i < b.samples.size(); ++i) {
            const MultiSample& m = b.samples[i];
            if (m.voltage == LogEndMarker || m.current == LogEndMarker)
                break;
            const QString time = QString::number(qint64(log.period) * i);
            if (m.voltage == LogNoReading || m.current == LogNoReading)
                out += QLatin1Char(' ') + time + QLatin1Char(' ') + crlf;
            else
                out += time + QLatin1Char('\t') + GroupNumberText(m.voltage * 100.0f) + QLatin1Char('\t') +
                       GroupNumberText(m.current * 1000.0f) + crlf;
        }
    }
    return out.toUtf8();
}

QString GroupXlsProposedName(const QDateTime& now)
{
    return QStringLiteral("Now-Group-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".xls");
}

QString GroupXlsPath(const QString& chosen)
{
    return ForceExtension(chosen, QStringLiteral(".xls"));
}

// ---------------------------------------------------------------- store

QString GroupLogNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Please type a name for the log table.");
    if (!IsValidTableName(tableFor(name)))
        return QStringLiteral("The table name may hold only letters, digits and \"_\", at most %1 characters.")
            .arg(MaxTableNameLength - int(qstrlen(GroupTablePrefix)));
    return {};
}

QStringList ListGroupLogs(Database& db)
{
    QStringList names;
    Statement q(db, QStringLiteral("SELECT TableName FROM DescriptionT ORDER BY rowid"));
    while (q.ok() && q.step() == Statement::Step::Row) {
        const QString t = q.column(0).toString();
        if (t.startsWith(QLatin1String(GroupTablePrefix)))
            names.append(t.mid(6));
    }
    return names;
}

std::optional<QString> ExistingGroupTable(Database& db, const QString& name)
{
    const QString wanted = tableFor(name);
    for (const QString& t : TableNames(db))
        if (t.compare(wanted, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

namespace {

StoreResult dropLog(Database& db, const QString& name)
{
    if (const std::optional<QString> existing = ExistingGroupTable(db, name)) {
        const std::optional<QString> quoted = QuotedTableName(*existing);
        if (!quoted)
            return StoreResult::failure(QStringLiteral("invalid table name"));
        if (StoreResult r = db.exec(QStringLiteral("DROP TABLE ") + *quoted); !r)
            return r;
    }
    Statement del(db, QStringLiteral("DELETE FROM DescriptionT WHERE TableName = ?1 COLLATE NOCASE"));
    del.bind(1, tableFor(name));
    return del.run();
}

} // namespace

StoreResult SaveGroupLog(Database& db, const QString& name, const GroupLog& log, const QDateTime& now)
{
    if (const QString problem = GroupLogNameProblem(name); !problem.isEmpty())
        return StoreResult::failure(problem);
    const QString table = tableFor(name);
    const QString quoted = *QuotedTableName(table);
    Transaction t(db);
    if (!t.begun())
        return t.begun();
    if (StoreResult r = dropLog(db, name); !r)
        return r;
    if (StoreResult r = db.exec(QStringLiteral("CREATE TABLE ") + quoted +
                                // Wide enough for a header row's whole texts.
                                QStringLiteral(" (\"ID\" INTEGER, \"Time\" TEXT(10), \"Voltage\" TEXT(25), "
                                               "\"Current\" TEXT(260))"));
        !r)
        return r;
    Statement insert(db, QStringLiteral("INSERT INTO ") + quoted +
                             QStringLiteral(" (\"ID\", \"Time\", \"Voltage\", \"Current\") VALUES (?1, ?2, ?3, ?4)"));
    if (!insert.ok())
        return StoreResult::failure(insert.error());
    qint64 id = 0;
    StoreResult written;
    ForEachGroupTableRow(log, [&](const QString& time, const QString& voltage, const QString& current) {
        insert.reset();
        insert.bindAll({id++, time, voltage, current});
        written = insert.run();
        return written.ok();
    });
    if (!written)
        return written;
    Statement cat(db, QStringLiteral("INSERT INTO DescriptionT (TableName, TableType, Sampling, \"Date\", \"Time\", "
                                     "Description) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
    cat.bindAll({table, QStringLiteral("3"), qBound(-32768, log.period, 32767), now.date(), now.time(),
                 QStringLiteral("GroupLog")});
    if (StoreResult r = cat.run(); !r)
        return r;
    return t.commit();
}

std::optional<GroupLog> OpenGroupLog(Database& db, const QString& name, QString* error)
{
    const std::optional<QString> table = ExistingGroupTable(db, name);
    const std::optional<QString> quoted = table ? QuotedTableName(*table) : std::nullopt;
    if (!quoted) {
        if (error)
            *error = QStringLiteral("no such log");
        return std::nullopt;
    }
    Statement period(db, QStringLiteral("SELECT Sampling FROM DescriptionT WHERE TableName = ?1 COLLATE NOCASE"));
    period.bind(1, *table);
    const bool hasPeriod = period.ok() && period.step() == Statement::Step::Row;
    GroupLogTableReader reader(hasPeriod ? period.column(0).toDouble() : 0.0);
    Statement q(db, QStringLiteral("SELECT \"Time\", \"Voltage\", \"Current\" FROM ") + *quoted +
                        QStringLiteral(" ORDER BY \"ID\", rowid"));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    auto text = [&q](int column) {
        return q.columnIsNull(column) ? std::nullopt : std::optional<QByteArrayView>(q.columnText(column));
    };
    Statement::Step step;
    while ((step = q.step()) == Statement::Step::Row)
        reader.addRow(q.columnText(0), text(1), text(2));
    if (step == Statement::Step::Error) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return reader.take();
}

StoreResult DeleteGroupLog(Database& db, const QString& name)
{
    Transaction t(db);
    if (!t.begun())
        return t.begun();
    if (StoreResult r = dropLog(db, name); !r)
        return r;
    return t.commit();
}
