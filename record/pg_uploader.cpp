#include "record/pg_uploader.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "record/pg_schema.h"
#include "record/record_schema.h"
#include "record/recorder.h"
#include "record/tier_window.h"
#include "store/sql.h"

#include <functional>
#include <limits>
#include <map>
#include <tuple>

namespace {

constexpr int kRetryMs = 10000;
constexpr int kRowsPerInsert = 1000;
constexpr qint64 kRowsPerRound = 20000;
constexpr int kMaxRoundsPerWake = 50;

QVariant nullOr(bool isNull, const QVariant& value, QMetaType type)
{
    return isNull ? QVariant(type) : value;
}

QVariant localColumn(const Statement& s, int column, QMetaType type)
{
    return s.columnIsNull(column) ? QVariant(type) : s.column(column);
}

// Thrown out of an upload round by a failed server statement.
struct ServerFault {
    QString error;
};

void exec(QSqlQuery& q)
{
    if (!q.exec())
        throw ServerFault{q.lastError().text()};
}

void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        throw ServerFault{q.lastError().text()};
}

// The tier windows the readings a round inserted fall in, each with what
// those readings add to it: (tier, server supply, start) -> counts.
using TierDeltas = std::map<std::tuple<int, qint64, qint64>, TierWindow>;

void addToDeltas(TierDeltas& deltas, qint64 supply, qint64 time, bool ok, qint64 mv, qint64 ma)
{
    for (int tier : TierSeconds) {
        const qint64 start = TierWindowStart(time, tier);
        auto [it, added] = deltas.try_emplace({tier, supply, start}, TierWindow{tier, start});
        if (ok)
            it->second.addReply(mv, ma);
        else
            it->second.addMissed();
    }
}

// Whether a local file has the table (files of older versions may not).
bool hasTable(Database& db, const QString& name)
{
    Statement s(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    s.bind(1, name);
    return s.step() == Statement::Step::Row;
}

QSqlQuery prepared(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw ServerFault{q.lastError().text()};
    return q;
}

void throwOnLocal(const Statement& s)
{
    if (!s.ok())
        throw ServerFault{QStringLiteral("local file: %1").arg(s.error())};
}

} // namespace


PgUploadWorker::PgUploadWorker(PgAddress address, QString folder, QString bench)
    : address_(std::move(address)), folder_(std::move(folder)), bench_(std::move(bench)),
      connection_(QStringLiteral("krn-record-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

PgUploadWorker::~PgUploadWorker()
{
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

void PgUploadWorker::start()
{
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &PgUploadWorker::runRounds);
    runRounds();
}

void PgUploadWorker::wake()
{
    // While the server is away only the retry timer tries again.
    if (problem_.isEmpty())
        runRounds();
}

void PgUploadWorker::finish()
{
    if (problem_.isEmpty())
        runRounds();
    if (retry_)
        retry_->stop();
    if (QSqlDatabase::contains(connection_))
        QSqlDatabase::database(connection_, false).close();
    connected_ = false;
}

void PgUploadWorker::runRounds()
{
    for (int i = 0; i < kMaxRoundsPerWake; ++i) {
        const qint64 sent = uploadRound(kRowsPerRound);
        if (sent < kRowsPerRound)
            break;
    }
}

bool PgUploadWorker::connectServer()
{
    if (connected_)
        return true;
    QSqlDatabase db = QSqlDatabase::contains(connection_) ? QSqlDatabase::database(connection_, false)
                                                         : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
    if (!db.isValid()) {
        fail(QStringLiteral("the PostgreSQL driver of Qt SQL is missing (libqt6sql6-psql)"));
        return false;
    }
    db.setHostName(address_.host);
    db.setPort(address_.port);
    db.setDatabaseName(address_.database);
    db.setUserName(address_.user);
    db.setPassword(address_.password);
    db.setConnectOptions(address_.options.isEmpty() ? QStringLiteral("connect_timeout=5")
                                                    : address_.options + QStringLiteral(";connect_timeout=5"));
    if (!db.open()) {
        fail(db.lastError().text());
        return false;
    }
    try {
        // The server's notices ("already exists, skipping") are not news.
        QSqlQuery quiet(db);
        exec(quiet, QStringLiteral("SET client_min_messages TO WARNING"));
        // Only what is missing is made: a user that may write the tables
        // but not create in the schema uploads all the same.
        for (const PgSchemaObject& object : PgSchemaObjects()) {
            QSqlQuery find = prepared(db, QStringLiteral("SELECT to_regclass(?) IS NOT NULL"));
            find.addBindValue(object.name);
            exec(find);
            if (find.next() && find.value(0).toBool())
                continue;
            QSqlQuery make(db);
            if (!make.exec(object.sql))
                throw ServerFault{QStringLiteral("%1 (making the table %2; a user without CREATE needs the tables made "
                                                 "beforehand)")
                                      .arg(make.lastError().text().trimmed(), object.name)};
        }
    } catch (const ServerFault& f) {
        db.close();
        fail(f.error, true);
        return false;
    }
    connected_ = true;
    return true;
}

void PgUploadWorker::fail(const QString& error, bool reached)
{
    connected_ = false;
    if (QSqlDatabase::contains(connection_))
        QSqlDatabase::database(connection_, false).close();
    const QString text =
        (reached ? tr("PostgreSQL %1 refused the upload (%2); readings wait in %3 and go out once it takes them.")
                 : tr("PostgreSQL %1 is not reachable (%2); readings wait in %3 and go out when it is back."))
            .arg(address_.shown(), error.trimmed(), QDir::toNativeSeparators(folder_));
    if (text != problem_) {
        problem_ = text;
        emit problemChanged(problem_);
    }
    if (retry_)
        retry_->start();
}

qint64 PgUploadWorker::uploadRound(qint64 maxRows)
{
    if (!connectServer())
        return -1;
    qint64 sent = 0;
    const QDate yesterday = QDate::currentDate().addDays(-1);
    try {
        for (const QString& path : DayFilesIn(folder_)) {
            const QDate day = DayOfFileName(QFileInfo(path).fileName());
            if (finishedDays_.contains(day))
                continue;
            const qint64 n = uploadFile(path, day, maxRows - sent);
            // An older day with nothing left to send is done for this run.
            if (n == 0 && day < yesterday)
                finishedDays_.insert(day);
            sent += n;
            if (sent >= maxRows)
                break;
        }
    } catch (const ServerFault& f) {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen())
            db.rollback();
        fail(f.error, db.isOpen());
        return -1;
    }
    if (!problem_.isEmpty()) {
        problem_.clear();
        emit problemChanged(problem_);
    }
    emit roundDone(sent);
    return sent;
}

namespace {

// One day file's round: what the file holds beyond the server's marks, in
// the server transaction the marks are moved in.
class DayUpload {
public:
    DayUpload(QSqlDatabase db, Database& local, QString bench, QString day)
        : db_(std::move(db)), local_(local), bench_(std::move(bench)), day_(std::move(day))
    {
    }

    void readMarks()
    {
        QSqlQuery q = prepared(db_, QStringLiteral("SELECT kind, local_id, value FROM uploads WHERE bench = ? AND day = ?"));
        q.addBindValue(bench_);
        q.addBindValue(day_);
        exec(q);
        while (q.next())
            marks_[q.value(0).toString()].insert(q.value(1).toLongLong(), q.value(2).toLongLong());
    }

    // The server transaction the rows and their marks go in.
    void begin()
    {
        if (!db_.transaction())
            throw ServerFault{db_.lastError().text()};
        setMark_ = prepared(db_, QStringLiteral("INSERT INTO uploads(bench, day, kind, local_id, value)"
                                                " VALUES(?, ?, ?, ?, ?) ON CONFLICT (bench, day, kind, local_id)"
                                                " DO UPDATE SET value = EXCLUDED.value"));
    }

    void commit()
    {
        if (!db_.commit())
            throw ServerFault{db_.lastError().text()};
    }

    // Supplies: each local row once, matched to an identical server row.
    void copySupplies()
    {
        Statement s(local_, QStringLiteral("SELECT id, name, address, location, description, rated_v, rated_a, since"
                                           " FROM supplies ORDER BY id"));
        QSqlQuery find = prepared(db_, QStringLiteral(
            "SELECT id FROM supplies WHERE bench = ? AND name = ? AND address IS NOT DISTINCT FROM ?"
            " AND location IS NOT DISTINCT FROM ? AND description IS NOT DISTINCT FROM ?"
            " AND rated_v IS NOT DISTINCT FROM ? AND rated_a IS NOT DISTINCT FROM ? ORDER BY id LIMIT 1"));
        QSqlQuery add = prepared(db_, QStringLiteral(
            "INSERT INTO supplies(bench, name, address, location, description, rated_v, rated_a, since)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
        const QString kind = QStringLiteral("supply");
        while (s.step() == Statement::Step::Row) {
            const qint64 localId = s.columnInt64(0);
            if (marks_.value(kind).contains(localId))
                continue;
            const QVariantList key = {bench_, s.column(1), localColumn(s, 2, textType_), localColumn(s, 3, textType_),
                                      localColumn(s, 4, textType_), localColumn(s, 5, realType_), localColumn(s, 6, realType_)};
            for (const QVariant& v : key)
                find.addBindValue(v);
            exec(find);
            qint64 serverId = 0;
            if (find.next()) {
                serverId = find.value(0).toLongLong();
            } else {
                for (const QVariant& v : key)
                    add.addBindValue(v);
                add.addBindValue(s.columnInt64(7));
                exec(add);
                if (!add.next())
                    throw ServerFault{QStringLiteral("no id for a new supply")};
                serverId = add.value(0).toLongLong();
            }
            find.finish();
            add.finish();
            mark(kind, localId, serverId);
        }
        throwOnLocal(s);
        supplyIds_ = marks_.value(kind);
    }

    // The clock's offsets.
    void copyClock()
    {
        QSqlQuery add = prepared(db_, QStringLiteral("INSERT INTO clock(bench, time, utc_offset_s) VALUES(?, ?, ?)"
                                                     " ON CONFLICT DO NOTHING"));
        copyAfterMark(QStringLiteral("clock"), 0, std::numeric_limits<qint64>::min(),
                      QStringLiteral("SELECT time, utc_offset_s FROM clock WHERE time > ? ORDER BY time"), -1,
                      [&](const Statement& s) {
                          add.addBindValue(bench_);
                          add.addBindValue(s.columnInt64(0));
                          add.addBindValue(s.columnInt64(1));
                          exec(add);
                      });
    }

    // Readings of each supply row after its mark, then those written after
    // a later one (a clock set back) that the marks by time pass over. The
    // server keeps each (supply, time) once; the tier windows grow by what
    // the rows actually inserted add, so a window whose readings lie in two
    // day files (a zone whose midnight is not on the hour) holds both parts.
    // The number of readings sent, at most `budget`.
    qint64 copyReadings(qint64 budget)
    {
        for (auto it = supplyIds_.constBegin(); it != supplyIds_.constEnd() && sent_ < budget; ++it) {
            const qint64 serverSupply = it.value();
            copyAfterMark(QStringLiteral("readings"), it.key(), std::numeric_limits<qint64>::min(),
                          QStringLiteral("SELECT time, mv, ma, status FROM readings WHERE supply = ? AND time > ?"
                                         " ORDER BY time LIMIT ?"),
                          budget - sent_, [&](const Statement& s) { addRow(serverSupply, s, 0); }, it.key());
            sendRows();
        }
        if (sent_ < budget && hasTable(local_, QStringLiteral("late_readings"))) {
            copyAfterMark(QStringLiteral("late"), 0, 0,
                          QStringLiteral("SELECT l.id, l.supply, r.time, r.mv, r.ma, r.status FROM late_readings l"
                                         " JOIN readings r ON r.supply = l.supply AND r.time = l.time"
                                         " WHERE l.id > ? ORDER BY l.id LIMIT ?"),
                          budget - sent_, [&](const Statement& s) {
                              if (const auto supply = supplyIds_.constFind(s.columnInt64(1)); supply != supplyIds_.constEnd())
                                  addRow(*supply, s, 2);
                          });
            sendRows();
        }
        upsertTiers();
        return sent_;
    }

    // Events after their mark.
    void copyEvents()
    {
        QSqlQuery add = prepared(db_, QStringLiteral("INSERT INTO events(bench, time, supply, name, detail)"
                                                     " VALUES(?, ?, ?, ?, ?)"));
        copyAfterMark(QStringLiteral("events"), 0, 0,
                      QStringLiteral("SELECT id, time, supply, name, detail FROM events WHERE id > ? ORDER BY id"), -1,
                      [&](const Statement& s) {
                          add.addBindValue(bench_);
                          add.addBindValue(s.columnInt64(1));
                          add.addBindValue(nullOr(s.columnIsNull(2), supplyIds_.value(s.columnInt64(2)), intType_));
                          add.addBindValue(s.column(3));
                          add.addBindValue(localColumn(s, 4, textType_));
                          exec(add);
                      });
    }

private:
    void mark(const QString& kind, qint64 id, qint64 value)
    {
        setMark_.addBindValue(bench_);
        setMark_.addBindValue(day_);
        setMark_.addBindValue(kind);
        setMark_.addBindValue(id);
        setMark_.addBindValue(value);
        exec(setMark_);
        marks_[kind].insert(id, value);
    }

    // Hands each row `sql` lists after the mark (kind, markId) to `copy`,
    // then moves the mark to the last row's first column. `sql` takes the
    // mark, then `selectorId` when it is not -1 (before the mark), then
    // `limit` when it is not -1.
    void copyAfterMark(const QString& kind, qint64 markId, qint64 unmarked, const QString& sql, qint64 limit,
                       const std::function<void(const Statement&)>& copy, qint64 selectorId = -1)
    {
        const qint64 after = marks_.value(kind).value(markId, unmarked);
        Statement s(local_, sql);
        int next = 1;
        if (selectorId != -1)
            s.bindInt64(next++, selectorId);
        s.bindInt64(next++, after);
        if (limit != -1)
            s.bindInt64(next, limit);
        qint64 last = after;
        while (s.step() == Statement::Step::Row) {
            copy(s);
            last = s.columnInt64(0);
        }
        throwOnLocal(s);
        if (last != after)
            mark(kind, markId, last);
    }

    void addRow(qint64 serverSupply, const Statement& s, int first)
    {
        rows_ << serverSupply << s.columnInt64(first) << localColumn(s, first + 1, intType_)
              << localColumn(s, first + 2, intType_) << s.columnInt64(first + 3);
        ++sent_;
        if (rows_.size() / 5 >= kRowsPerInsert)
            sendRows();
    }

    void sendRows()
    {
        const int count = int(rows_.size() / 5);
        if (count == 0)
            return;
        QStringList values;
        for (int i = 0; i < count; ++i)
            values << QStringLiteral("(?, ?, ?, ?, ?)");
        QSqlQuery insert = prepared(db_, QStringLiteral("INSERT INTO readings(supply, time, mv, ma, status) VALUES ") +
                                             values.join(QStringLiteral(", ")) +
                                             QStringLiteral(" ON CONFLICT (supply, time) DO NOTHING"
                                                            " RETURNING supply, time, mv, ma, status"));
        for (const QVariant& v : rows_)
            insert.addBindValue(v);
        exec(insert);
        while (insert.next())
            addToDeltas(deltas_, insert.value(0).toLongLong(), insert.value(1).toLongLong(), insert.value(4).toInt() == 0,
                        insert.value(2).toLongLong(), insert.value(3).toLongLong());
        rows_.clear();
    }

    void upsertTiers()
    {
        // Sums and counts add up; min and max of the parts (LEAST and
        // GREATEST pass over a part without replies, whose values are NULL).
        QSqlQuery upsert = prepared(db_, QStringLiteral(
            "INSERT INTO tiers AS t(tier, supply, start, n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (tier, supply, start) DO UPDATE SET"
            " n = t.n + EXCLUDED.n, missed = t.missed + EXCLUDED.missed,"
            " mv_min = LEAST(t.mv_min, EXCLUDED.mv_min), mv_max = GREATEST(t.mv_max, EXCLUDED.mv_max),"
            " ma_min = LEAST(t.ma_min, EXCLUDED.ma_min), ma_max = GREATEST(t.ma_max, EXCLUDED.ma_max),"
            " mv_sum = COALESCE(t.mv_sum + EXCLUDED.mv_sum, t.mv_sum, EXCLUDED.mv_sum),"
            " ma_sum = COALESCE(t.ma_sum + EXCLUDED.ma_sum, t.ma_sum, EXCLUDED.ma_sum)"));
        for (const auto& [key, w] : deltas_) {
            upsert.addBindValue(std::get<0>(key));
            upsert.addBindValue(std::get<1>(key));
            upsert.addBindValue(w.start);
            upsert.addBindValue(w.n);
            upsert.addBindValue(w.missed);
            const qint64 values[] = {w.mvMin, w.mvSum, w.mvMax, w.maMin, w.maSum, w.maMax};
            for (qint64 v : values)
                upsert.addBindValue(w.n > 0 ? QVariant(v) : QVariant(intType_));
            exec(upsert);
        }
        deltas_.clear();
    }

    QSqlDatabase db_;
    Database& local_;
    const QString bench_;
    const QString day_;
    const QMetaType intType_{QMetaType::LongLong};
    const QMetaType textType_{QMetaType::QString};
    const QMetaType realType_{QMetaType::Double};
    // How far this day has been sent: kind -> local id -> value.
    QHash<QString, QHash<qint64, qint64>> marks_;
    QSqlQuery setMark_;
    // Local supply id -> server supply id.
    QHash<qint64, qint64> supplyIds_;
    qint64 sent_ = 0;
    TierDeltas deltas_;
    QVariantList rows_;
};

} // namespace

qint64 PgUploadWorker::uploadFile(const QString& path, const QDate& day, qint64 budget)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    Database local;
    if (StoreResult r = local.open(path, Database::OpenMode::ReadOnly); !r)
        throw ServerFault{QStringLiteral("%1: %2").arg(path, r.error)};
    // One snapshot of the file for the whole round.
    if (StoreResult r = local.exec(QStringLiteral("BEGIN")); !r)
        throw ServerFault{r.error};

    DayUpload upload(db, local, bench_, day.toString(Qt::ISODate));
    upload.readMarks();
    upload.begin();
    upload.copySupplies();
    upload.copyClock();
    const qint64 sent = upload.copyReadings(budget);
    upload.copyEvents();
    upload.commit();
    return sent;
}

PgUploader::PgUploader(const QString& url, const QString& folder, const QString& bench, Recorder* recorder,
                       QObject* parent)
    : QObject(parent), address_(ParsePgAddress(url))
{
    worker_ = new PgUploadWorker(address_, folder, bench);
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &PgUploadWorker::problemChanged, this, &PgUploader::problemChanged);
    connect(worker_, &PgUploadWorker::roundDone, this, &PgUploader::roundDone);
    if (recorder)
        connect(recorder, &Recorder::flushed, worker_, &PgUploadWorker::wake);
    thread_.setObjectName(QStringLiteral("krn-pg-upload"));
    thread_.start();
    QMetaObject::invokeMethod(worker_, &PgUploadWorker::start, Qt::QueuedConnection);
}

PgUploader::~PgUploader()
{
    stop();
}

void PgUploader::stop()
{
    if (!thread_.isRunning())
        return;
    QMetaObject::invokeMethod(worker_, &PgUploadWorker::finish, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}
