#pragma once
#include <QByteArrayView>
#include <QByteArray>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// Outcome of a store operation: an empty error text means success. The text is
// the database engine's own message where the engine reported the fault.
struct StoreResult {
    QString error;

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static StoreResult failure(const QString& message);
};

// One open SQLCipher database handle; closed when destroyed.
class Database {
public:
    enum class OpenMode { ExistingOnly, CreateIfMissing, ReadOnly };

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;

    // Opens the file read-write; ExistingOnly never creates a file, ReadOnly
    // opens an existing file for reading only.
    StoreResult open(const QString& path, OpenMode mode);
    // Keys the connection (SQLCipher's default cipher settings). Nothing is
    // read or written until the first statement runs.
    StoreResult setKey(const QByteArray& key);
    void close();

    bool isOpen() const { return db_ != nullptr; }
    // The engine opened the file read-only (it falls back to that when the
    // file cannot be opened for writing).
    bool isReadOnly() const;
    sqlite3* handle() const { return db_; }
    // The engine's message for the last failed call on this handle.
    QString lastError() const;
    // Row id of the last row this handle inserted.
    qint64 lastInsertRowId() const;
    // Rows the last INSERT, UPDATE or DELETE of this handle changed.
    int changes() const;

    // Runs one statement made only of the store's own fixed SQL text.
    StoreResult exec(const QString& sql);

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement. Values only ever enter SQL through bound parameters.
class Statement {
public:
    enum class Step { Row, Done, Error };

    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr && error_.isEmpty(); }
    QString error() const { return error_; }

    // Binds a value to parameter index (1-based). A null QVariant binds NULL,
    // a bool 0/1, whole numbers as integers, floating values as reals, dates
    // and times as ISO 8601 text, everything else as text.
    void bind(int index, const QVariant& value);
    void bindAll(const QVariantList& values);
    // Binds without a QVariant, for statements run many times a second.
    void bindInt64(int index, qint64 value);
    void bindNull(int index);

    Step step();
    // Steps until the statement is done.
    StoreResult run();
    // Makes the statement ready to run again with new bindings.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // NULL gives an invalid QVariant; integers qint64, reals double, text QString.
    QVariant column(int column) const;
    // A column as UTF-8 text, without a copy (valid until the next step or
    // reset); empty for NULL, numbers in the engine's text form.
    QByteArrayView columnText(int column) const;
    qint64 columnInt64(int column) const;
    bool columnIsNull(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString error_;
};

// All-or-nothing scope for bulk writes: rolls back unless commit() succeeded.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether BEGIN succeeded; when not, the writes are not worth starting.
    StoreResult begun() const { return begun_; }
    StoreResult commit();

private:
    Database& db_;
    StoreResult begun_;
    bool open_ = false;
};
