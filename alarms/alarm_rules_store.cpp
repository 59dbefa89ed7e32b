#include "alarms/alarm_rules_store.h"

#include <QFile>
#include <QVariant>

namespace {
// "Limit" and "Of" are SQL words: every column is quoted.
const char kSelect[] = R"(SELECT "Supply", "Name", "Kind", "Limit", "Percent", "Of", "ForSeconds", "Debounce", )"
                       R"("Latching", "Severity", "Action", "Enabled", "Deadband", "ClearDebounce", "Guidance" FROM "AlarmRules" ORDER BY rowid)";
const char kInsert[] = R"(INSERT INTO "AlarmRules" ("Supply", "Name", "Kind", "Limit", "Percent", "Of", "ForSeconds", )"
                       R"("Debounce", "Latching", "Severity", "Action", "Enabled", "Deadband", "ClearDebounce", "Guidance"))"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
} // namespace

QList<AlarmRule> ReadStoredRules(Database& db, QString* error)
{
    QList<AlarmRule> rules;
    Statement q(db, QLatin1String(kSelect));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return rules;
    }
    while (q.step() == Statement::Step::Row) {
        AlarmRule r;
        r.supply = q.column(0).toString();
        r.name = q.column(1).toString();
        const auto kind = AlarmKindFromName(q.column(2).toString());
        r.limit = q.column(3).toDouble();
        r.percent = q.column(4).toLongLong() != 0;
        const auto of = DeviationOfFromName(q.column(5).toString());
        r.forSeconds = q.column(6).toDouble();
        r.debounce = int(q.column(7).toLongLong());
        r.latching = q.column(8).toLongLong() != 0;
        const auto severity = AlarmSeverityFromName(q.column(9).toString());
        const auto action = AlarmActionFromName(q.column(10).toString());
        r.enabled = q.column(11).toLongLong() != 0;
        // An older row without them reads as the defaults.
        r.deadband = q.column(12).isNull() ? -1 : q.column(12).toDouble();
        r.clearDebounce = q.column(13).isNull() ? 1 : int(q.column(13).toLongLong());
        r.guidance = q.column(14).toString();
        QString problem = RuleProblem(r);
        if (!kind || !severity || !action || !of)
            problem = QStringLiteral("unknown kind, severity, action or quantity");
        if (!problem.isEmpty()) {
            qWarning("alarm rule \"%s\" of the store left out: %s", qPrintable(ShownText(r.name)), qPrintable(problem));
            continue;
        }
        r.kind = *kind;
        r.of = *of;
        r.severity = *severity;
        r.action = *action;
        rules.append(r);
    }
    if (error)
        *error = q.error();
    return rules;
}

StoreResult ReplaceStoredRules(Database& db, const QList<AlarmRule>& rules)
{
    Transaction t(db);
    if (!t.begun())
        return t.begun();
    if (StoreResult r = db.exec(QStringLiteral("DELETE FROM \"AlarmRules\"")); !r)
        return r;
    Statement insert(db, QLatin1String(kInsert));
    if (!insert.ok())
        return StoreResult::failure(insert.error());
    for (const AlarmRule& r : rules) {
        insert.reset();
        insert.bindAll({r.supply, r.name, AlarmKindName(r.kind), r.limit, r.percent, DeviationOfName(r.of),
                        r.forSeconds, r.debounce, r.latching, AlarmSeverityName(r.severity),
                        AlarmActionName(r.action), r.enabled, r.deadband, r.clearDebounce, r.guidance});
        if (StoreResult res = insert.run(); !res)
            return res;
    }
    return t.commit();
}

AlarmRulesRead ImportRulesFile(Database& db, const QString& path)
{
    // Rule files are small; a larger one is no rule file.
    constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    QFile file(path);
    AlarmRulesRead read;
    read.line = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        read.reason = file.errorString();
        return read;
    }
    if (file.size() > kMaxFileBytes) {
        read.reason = QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileBytes);
        return read;
    }
    read = ReadAlarmRules(file.readAll());
    if (!read.ok)
        return read;
    if (StoreResult r = ReplaceStoredRules(db, read.rules); !r) {
        read.ok = false;
        read.reason = QStringLiteral("the store refused the rules: ") + r.error;
    }
    return read;
}
