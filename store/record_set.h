#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "store/sql.h"

// One row read from a table: its row id and its fields by name. Field names
// compare without regard to case, as the engine does. A field that is NULL or
// that the table does not have reads as empty text, 0 or false.
struct Record {
    qint64 rowId = 0;
    QStringList names;
    QVariantList values;

    bool has(const QString& name) const;
    // Invalid QVariant for NULL or a missing field.
    QVariant value(const QString& name) const;
    QString text(const QString& name) const;
    qint64 integer(const QString& name) const;
    double real(const QString& name) const;
    bool boolean(const QString& name) const;
};

// Column = value tests, all of which must hold. A null value matches NULL.
struct Match {
    QString column;
    QVariant value;
};
using Condition = QList<Match>;
using Fields = QList<QPair<QString, QVariant>>;

// Rows of one table, read fresh on every query (in the order of orderBy, then
// row id), with find-first, add, edit, update and delete. Table and column
// names are checked before they reach SQL; values are always bound. Text
// written to a column declared TEXT(n) is cut to n characters.
class RecordSet {
public:
    RecordSet(Database& db, const QString& table, const QString& orderBy = {});

    const QString& table() const { return table_; }

    // Finds the first row (in order) that meets the condition and makes it
    // current; false when none does or on an error (see lastError()).
    bool findFirst(const Condition& where = {});
    bool noMatch() const { return noMatch_; }
    const Record& current() const { return current_; }

    // Every row meeting the condition, in order.
    QList<Record> rows(const Condition& where = {});

    // Starts a new row / an edit of the current row; setField() collects the
    // values and update() writes them, after which the written row is current.
    void addNew();
    void edit();
    void setField(const QString& name, const QVariant& value);
    StoreResult update();
    void cancelUpdate();

    // addNew() + setField() for each field + update().
    StoreResult add(const Fields& fields);
    StoreResult deleteCurrent();
    StoreResult deleteWhere(const Condition& where);

    // The engine's (or the checks') message for the last failed call.
    QString lastError() const { return lastError_; }

private:
    struct Column {
        QString name;
        int textSize = 0; // > 0 for TEXT(n) columns
    };
    enum class Pending { None, Add, Edit };

    QList<Record> select(const Condition& where, int limit);
    bool loadColumns();
    const Column* column(const QString& name) const;
    bool whereClause(const Condition& where, QString* sql, QVariantList* values);
    QVariant valueFor(const Column& column, const QVariant& value) const;
    StoreResult fail(const QString& message);
    bool reloadCurrent(qint64 rowId);

    Database& db_;
    QString table_;
    QString orderBy_;
    QString quotedTable_;
    QList<Column> columns_;
    Record current_;
    bool noMatch_ = true;
    Pending pending_ = Pending::None;
    Fields pendingFields_;
    QString lastError_;
};
