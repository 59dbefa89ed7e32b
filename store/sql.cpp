#define SQLITE_HAS_CODEC 1
#include "store/sql.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <utility>

StoreResult StoreResult::failure(const QString& message)
{
    return StoreResult{message.isEmpty() ? QStringLiteral("unknown database error") : message};
}

Database::~Database()
{
    close();
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

StoreResult Database::open(const QString& path, OpenMode mode)
{
    close();
    int flags = mode == OpenMode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (mode == OpenMode::CreateIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db_ ? QString::fromUtf8(sqlite3_errmsg(db_))
                                    : QString::fromUtf8(sqlite3_errstr(rc));
        close();
        return StoreResult::failure(message);
    }
    sqlite3_extended_result_codes(db_, 0);
    // Another program holding the file briefly should not fail a start-up.
    sqlite3_busy_timeout(db_, 2000);
    return {};
}

StoreResult Database::setKey(const QByteArray& key)
{
    if (!db_)
        return StoreResult::failure(QStringLiteral("database is not open"));
    if (sqlite3_key(db_, key.constData(), int(key.size())) != SQLITE_OK)
        return StoreResult::failure(lastError());
    return {};
}

void Database::close()
{
    if (db_) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool Database::isReadOnly() const
{
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

QString Database::lastError() const
{
    return db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("database is not open");
}

qint64 Database::lastInsertRowId() const
{
    return db_ ? qint64(sqlite3_last_insert_rowid(db_)) : 0;
}

int Database::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

StoreResult Database::exec(const QString& sql)
{
    Statement statement(*this, sql);
    if (!statement.ok())
        return StoreResult::failure(statement.error());
    return statement.run();
}

Statement::Statement(Database& db, const QString& sql) : db_(db)
{
    if (!db.isOpen()) {
        error_ = QStringLiteral("database is not open");
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &stmt_, nullptr) != SQLITE_OK) {
        error_ = db.lastError();
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    } else if (!stmt_) {
        error_ = QStringLiteral("empty statement");
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const QVariant& value)
{
    if (!stmt_)
        return;
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt_, index, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Float:
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        default: {
            QString text;
            if (value.typeId() == QMetaType::QDate)
                text = value.toDate().toString(Qt::ISODate);
            else if (value.typeId() == QMetaType::QTime)
                text = value.toTime().toString(Qt::ISODate);
            else if (value.typeId() == QMetaType::QDateTime)
                text = value.toDateTime().toString(Qt::ISODate);
            else
                text = value.toString();
            const QByteArray utf8 = text.toUtf8();
            rc = sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK && error_.isEmpty())
        error_ = db_.lastError();
}

void Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void Statement::bindInt64(int index, qint64 value)
{
    if (stmt_ && sqlite3_bind_int64(stmt_, index, sqlite3_int64(value)) != SQLITE_OK && error_.isEmpty())
        error_ = db_.lastError();
}

void Statement::bindNull(int index)
{
    if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK && error_.isEmpty())
        error_ = db_.lastError();
}

Statement::Step Statement::step()
{
    if (!ok())
        return Step::Error;
    switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        error_ = db_.lastError();
        return Step::Error;
    }
}

void Statement::reset()
{
    if (!stmt_)
        return;
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    error_.clear();
}

StoreResult Statement::run()
{
    for (;;) {
        switch (step()) {
        case Step::Row:
            continue;
        case Step::Done:
            return {};
        case Step::Error:
            return StoreResult::failure(error_);
        }
    }
}

int Statement::columnCount() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString Statement::columnName(int column) const
{
    return stmt_ ? QString::fromUtf8(sqlite3_column_name(stmt_, column)) : QString();
}

QVariant Statement::column(int column) const
{
    if (!stmt_)
        return {};
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return {};
    }
}

QByteArrayView Statement::columnText(int column) const
{
    if (!stmt_)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(stmt_, column)) : QByteArrayView();
}

qint64 Statement::columnInt64(int column) const
{
    return stmt_ ? qint64(sqlite3_column_int64(stmt_, column)) : 0;
}

bool Statement::columnIsNull(int column) const
{
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db)
{
    begun_ = db_.exec(QStringLiteral("BEGIN IMMEDIATE"));
    open_ = begun_.ok();
}

Transaction::~Transaction()
{
    if (open_)
        db_.exec(QStringLiteral("ROLLBACK"));
}

StoreResult Transaction::commit()
{
    if (!open_)
        return begun_.ok() ? StoreResult::failure(QStringLiteral("transaction already ended")) : begun_;
    StoreResult result = db_.exec(QStringLiteral("COMMIT"));
    if (result.ok())
        open_ = false;
    return result;
}
