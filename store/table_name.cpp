#include "store/table_name.h"

#include "store/sql.h"

bool IsValidTableName(const QString& name)
{
    if (name.isEmpty() || name.size() > MaxTableNameLength)
        return false;
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : name) {
        const bool asciiLetter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        const bool digit = c >= u'0' && c <= u'9';
        if (!asciiLetter && !digit && c != u'_')
            return false;
    }
    return true;
}

std::optional<QString> QuotedTableName(const QString& name)
{
    if (!IsValidTableName(name))
        return std::nullopt;
    return QuoteIdentifier(name);
}

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

QStringList TableNames(Database& db, QString* error)
{
    QStringList names;
    Statement query(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                       "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    Statement::Step step;
    while ((step = query.step()) == Statement::Step::Row)
        names << query.column(0).toString();
    if (error)
        *error = step == Statement::Step::Error ? query.error() : QString();
    return names;
}
