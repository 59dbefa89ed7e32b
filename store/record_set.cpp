#include "store/record_set.h"

#include "common/number_format.h"
#include "store/table_name.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int FieldIndex(const QStringList& names, const QString& name)
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IsFloating(const QVariant& value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

// A stored real as a single-precision value: held to the single's range
// (a stored 1e300 would not convert), not a number as 0.
float BoundedSingle(double value)
{
    if (std::isnan(value))
        return 0.0f;
    return float(std::clamp(value, -double(std::numeric_limits<float>::max()), double(std::numeric_limits<float>::max())));
}

// A stored real rounded to a whole number held to the 64-bit range.
qint64 BoundedWhole(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything from there on is clamped.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::llround(value));
}

} // namespace

bool Record::has(const QString& name) const
{
    return FieldIndex(names, name) >= 0;
}

QVariant Record::value(const QString& name) const
{
    const int i = FieldIndex(names, name);
    return i >= 0 && i < values.size() ? values.at(i) : QVariant();
}

QString Record::text(const QString& name) const
{
    const QVariant v = value(name);
    if (!v.isValid())
        return {};
    if (IsFloating(v))
        return ShortestText(BoundedSingle(v.toDouble()));
    return v.toString();
}

qint64 Record::integer(const QString& name) const
{
    const QVariant v = value(name);
    if (IsFloating(v))
        return BoundedWhole(v.toDouble());
    bool ok = false;
    const qint64 whole = v.toLongLong(&ok);
    if (ok)
        return whole;
    const double number = v.toString().trimmed().toDouble(&ok);
    return ok ? BoundedWhole(number) : 0;
}

double Record::real(const QString& name) const
{
    const QVariant v = value(name);
    if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray)
        return v.toDouble();
    bool ok = false;
    const double number = v.toString().trimmed().toDouble(&ok);
    return ok ? number : 0.0;
}

bool Record::boolean(const QString& name) const
{
    const QVariant v = value(name);
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || real(name) != 0.0;
    }
    return real(name) != 0.0;
}

RecordSet::RecordSet(Database& db, const QString& table, const QString& orderBy)
    : db_(db), table_(table), orderBy_(orderBy), quotedTable_(QuotedTableName(table).value_or(QString()))
{
}

StoreResult RecordSet::fail(const QString& message)
{
    StoreResult result = StoreResult::failure(message);
    lastError_ = result.error;
    return result;
}

bool RecordSet::loadColumns()
{
    columns_.clear();
    if (quotedTable_.isEmpty()) {
        fail(QStringLiteral("invalid table name: %1").arg(table_));
        return false;
    }
    Statement info(db_, QStringLiteral("PRAGMA table_info(%1)").arg(quotedTable_));
    static const QRegularExpression sized(QStringLiteral(R"(^\s*TEXT\s*\(\s*(\d+)\s*\)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    Statement::Step step;
    while ((step = info.step()) == Statement::Step::Row) {
        Column c;
        c.name = info.column(1).toString();
        const QRegularExpressionMatch m = sized.match(info.column(2).toString());
        if (m.hasMatch())
            c.textSize = m.captured(1).toInt();
        columns_ << c;
    }
    if (step == Statement::Step::Error) {
        fail(info.error());
        return false;
    }
    if (columns_.isEmpty()) {
        fail(QStringLiteral("no such table: %1").arg(table_));
        return false;
    }
    return true;
}

const RecordSet::Column* RecordSet::column(const QString& name) const
{
    for (const Column& c : columns_)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool RecordSet::whereClause(const Condition& where, QString* sql, QVariantList* values)
{
    QStringList tests;
    for (const Match& m : where) {
        const Column* c = column(m.column);
        if (!c) {
            fail(QStringLiteral("no such column: %1").arg(m.column));
            return false;
        }
        if (m.value.isNull()) {
            tests << QuoteIdentifier(c->name) + QLatin1String(" IS NULL");
        } else {
            tests << QuoteIdentifier(c->name) + QLatin1String(" = ?");
            *values << m.value;
        }
    }
    if (!tests.isEmpty())
        *sql += QLatin1String(" WHERE ") + tests.join(QLatin1String(" AND "));
    return true;
}

QList<Record> RecordSet::rows(const Condition& where)
{
    return select(where, -1);
}

QList<Record> RecordSet::select(const Condition& where, int limit)
{
    lastError_.clear();
    QList<Record> result;
    if (!loadColumns())
        return result;
    QString sql = QLatin1String("SELECT rowid, * FROM ") + quotedTable_;
    QVariantList values;
    if (!whereClause(where, &sql, &values))
        return result;
    sql += QLatin1String(" ORDER BY ");
    if (!orderBy_.isEmpty()) {
        const Column* c = column(orderBy_);
        if (!c) {
            fail(QStringLiteral("no such column: %1").arg(orderBy_));
            return result;
        }
        sql += QuoteIdentifier(c->name) + QLatin1String(", ");
    }
    sql += QLatin1String("rowid");
    if (limit >= 0)
        sql += QLatin1String(" LIMIT ") + QString::number(limit);

    Statement query(db_, sql);
    query.bindAll(values);
    QStringList names;
    for (const Column& c : columns_)
        names << c.name;
    Statement::Step step;
    while ((step = query.step()) == Statement::Step::Row) {
        Record r;
        r.rowId = query.column(0).toLongLong();
        r.names = names;
        for (int i = 1; i < query.columnCount(); ++i)
            r.values << query.column(i);
        result << r;
    }
    if (step == Statement::Step::Error) {
        fail(query.error());
        result.clear();
    }
    return result;
}

bool RecordSet::findFirst(const Condition& where)
{
    const QList<Record> found = select(where, 1);
    noMatch_ = found.isEmpty();
    current_ = noMatch_ ? Record() : found.first();
    return !noMatch_;
}

bool RecordSet::reloadCurrent(qint64 rowId)
{
    Statement query(db_, QLatin1String("SELECT rowid, * FROM ") + quotedTable_ + QLatin1String(" WHERE rowid = ?"));
    query.bind(1, rowId);
    if (query.step() != Statement::Step::Row) {
        fail(query.error().isEmpty() ? QStringLiteral("row not found") : query.error());
        return false;
    }
    Record r;
    r.rowId = query.column(0).toLongLong();
    for (int i = 1; i < query.columnCount(); ++i) {
        r.names << query.columnName(i);
        r.values << query.column(i);
    }
    current_ = r;
    noMatch_ = false;
    return true;
}

void RecordSet::addNew()
{
    pending_ = Pending::Add;
    pendingFields_.clear();
}

void RecordSet::edit()
{
    pending_ = Pending::Edit;
    pendingFields_.clear();
}

void RecordSet::setField(const QString& name, const QVariant& value)
{
    for (auto& field : pendingFields_) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            field.second = value;
            return;
        }
    }
    pendingFields_ << qMakePair(name, value);
}

void RecordSet::cancelUpdate()
{
    pending_ = Pending::None;
    pendingFields_.clear();
}

QVariant RecordSet::valueFor(const Column& column, const QVariant& value) const
{
    if (column.textSize <= 0 || value.isNull())
        return value;
    const QString text = IsFloating(value) ? ShortestText(BoundedSingle(value.toDouble())) : value.toString();
    return text.left(column.textSize);
}

StoreResult RecordSet::update()
{
    lastError_.clear();
    const Pending mode = pending_;
    const Fields fields = pendingFields_;
    cancelUpdate();
    if (mode == Pending::None)
        return fail(QStringLiteral("update without add or edit"));
    if (mode == Pending::Edit && noMatch_)
        return fail(QStringLiteral("no current record"));
    if (!loadColumns())
        return StoreResult{lastError_};

    QStringList names;
    QVariantList values;
    for (const auto& field : fields) {
        const Column* c = column(field.first);
        if (!c)
            return fail(QStringLiteral("no such column: %1").arg(field.first));
        names << QuoteIdentifier(c->name);
        values << valueFor(*c, field.second);
    }

    QString sql;
    if (mode == Pending::Add) {
        if (names.isEmpty()) {
            sql = QLatin1String("INSERT INTO ") + quotedTable_ + QLatin1String(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QLatin1String("INSERT INTO ") + quotedTable_ + QLatin1String(" (") + names.join(u',')
                + QLatin1String(") VALUES (") + marks.join(u',') + u')';
        }
    } else {
        if (names.isEmpty())
            return {};
        sql = QLatin1String("UPDATE ") + quotedTable_ + QLatin1String(" SET ")
            + names.join(QLatin1String(" = ?, ")) + QLatin1String(" = ? WHERE rowid = ?");
        values << current_.rowId;
    }
    Statement statement(db_, sql);
    statement.bindAll(values);
    if (StoreResult result = statement.run(); !result)
        return fail(result.error);
    const qint64 rowId = mode == Pending::Add ? db_.lastInsertRowId() : current_.rowId;
    if (!reloadCurrent(rowId))
        return StoreResult{lastError_};
    return {};
}

StoreResult RecordSet::add(const Fields& fields)
{
    addNew();
    for (const auto& field : fields)
        setField(field.first, field.second);
    return update();
}

StoreResult RecordSet::deleteCurrent()
{
    lastError_.clear();
    if (noMatch_)
        return fail(QStringLiteral("no current record"));
    if (!loadColumns())
        return StoreResult{lastError_};
    Statement statement(db_, QLatin1String("DELETE FROM ") + quotedTable_ + QLatin1String(" WHERE rowid = ?"));
    statement.bind(1, current_.rowId);
    if (StoreResult result = statement.run(); !result)
        return fail(result.error);
    current_ = Record();
    noMatch_ = true;
    return {};
}

StoreResult RecordSet::deleteWhere(const Condition& where)
{
    lastError_.clear();
    if (!loadColumns())
        return StoreResult{lastError_};
    QString sql = QLatin1String("DELETE FROM ") + quotedTable_;
    QVariantList values;
    if (!whereClause(where, &sql, &values))
        return StoreResult{lastError_};
    Statement statement(db_, sql);
    statement.bindAll(values);
    if (StoreResult result = statement.run(); !result)
        return fail(result.error);
    return {};
}
