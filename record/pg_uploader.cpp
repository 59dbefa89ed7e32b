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

qint64 PgUploadWorker::uploadFile(const QString& path, const QDate& day, qint64 budget)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QString dayText = day.toString(Qt::ISODate);
    const QMetaType intType(QMetaType::LongLong);
    const QMetaType textType(QMetaType::QString);
    const QMetaType realType(QMetaType::Double);

    Database local;
    if (StoreResult r = local.open(path, Database::OpenMode::ReadOnly); !r)
        throw ServerFault{QStringLiteral("%1: %2").arg(path, r.error)};
    // One snapshot of the file for the whole round.
    if (StoreResult r = local.exec(QStringLiteral("BEGIN")); !r)
        throw ServerFault{r.error};

    // How far this day has been sent: kind -> local id -> value.
    QHash<QString, QHash<qint64, qint64>> marks;
    {
        QSqlQuery q = prepared(db, QStringLiteral("SELECT kind, local_id, value FROM uploads WHERE bench = ? AND day = ?"));
        q.addBindValue(bench_);
        q.addBindValue(dayText);
        exec(q);
        while (q.next())
            marks[q.value(0).toString()].insert(q.value(1).toLongLong(), q.value(2).toLongLong());
    }
    // Every kind is there from the start, so no later insertion moves the
    // entries the references below point at.
    for (const char* kind : {"supply", "clock", "readings", "late", "events"})
        marks[QLatin1String(kind)];
    if (!db.transaction())
        throw ServerFault{db.lastError().text()};
    QSqlQuery setMark = prepared(db, QStringLiteral("INSERT INTO uploads(bench, day, kind, local_id, value)"
                                                    " VALUES(?, ?, ?, ?, ?) ON CONFLICT (bench, day, kind, local_id)"
                                                    " DO UPDATE SET value = EXCLUDED.value"));
    auto mark = [&](const QString& kind, qint64 id, qint64 value) {
        setMark.addBindValue(bench_);
        setMark.addBindValue(dayText);
        setMark.addBindValue(kind);
        setMark.addBindValue(id);
        setMark.addBindValue(value);
        exec(setMark);
        marks[kind].insert(id, value);
    };

    // Supplies: each local row once, matched to an identical server row.
    QHash<qint64, qint64>& supplyIds = marks[QStringLiteral("supply")];
    {
        Statement s(local, QStringLiteral("SELECT id, name, address, location, description, rated_v, rated_a, since"
                                          " FROM supplies ORDER BY id"));
        QSqlQuery find = prepared(db, QStringLiteral(
            "SELECT id FROM supplies WHERE bench = ? AND name = ? AND address IS NOT DISTINCT FROM ?"
            " AND location IS NOT DISTINCT FROM ? AND description IS NOT DISTINCT FROM ?"
            " AND rated_v IS NOT DISTINCT FROM ? AND rated_a IS NOT DISTINCT FROM ? ORDER BY id LIMIT 1"));
        QSqlQuery add = prepared(db, QStringLiteral(
            "INSERT INTO supplies(bench, name, address, location, description, rated_v, rated_a, since)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"));
        while (s.step() == Statement::Step::Row) {
            const qint64 localId = s.columnInt64(0);
            if (supplyIds.contains(localId))
                continue;
            const QVariantList key = {bench_, s.column(1), localColumn(s, 2, textType), localColumn(s, 3, textType),
                                      localColumn(s, 4, textType), localColumn(s, 5, realType), localColumn(s, 6, realType)};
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
            mark(QStringLiteral("supply"), localId, serverId);
        }
        throwOnLocal(s);
    }

    // The clock's offsets.
    {
        const qint64 after = marks.value(QStringLiteral("clock")).value(0, std::numeric_limits<qint64>::min());
        Statement s(local, QStringLiteral("SELECT time, utc_offset_s FROM clock WHERE time > ? ORDER BY time"));
        s.bindInt64(1, after);
        QSqlQuery add = prepared(db, QStringLiteral("INSERT INTO clock(bench, time, utc_offset_s) VALUES(?, ?, ?)"
                                                    " ON CONFLICT DO NOTHING"));
        qint64 last = after;
        while (s.step() == Statement::Step::Row) {
            add.addBindValue(bench_);
            add.addBindValue(s.columnInt64(0));
            add.addBindValue(s.columnInt64(1));
            exec(add);
            last = s.columnInt64(0);
        }
        throwOnLocal(s);
        if (last != after)
            mark(QStringLiteral("clock"), 0, last);
    }

    // Readings of each supply row after its mark, then those written after
    // a later one (a clock set back) that the marks by time pass over. The
    // server keeps each (supply, time) once; the tier windows grow by what
    // the rows actually inserted add, so a window whose readings lie in two
    // day files (a zone whose midnight is not on the hour) holds both parts.
    qint64 sent = 0;
    TierDeltas deltas;
    QVariantList rows;
    auto sendRows = [&] {
        const int count = int(rows.size() / 5);
        if (count == 0)
            return;
        QStringList values;
        for (int i = 0; i < count; ++i)
            values << QStringLiteral("(?, ?, ?, ?, ?)");
        QSqlQuery insert = prepared(db, QStringLiteral("INSERT INTO readings(supply, time, mv, ma, status) VALUES ") +
                                            values.join(QStringLiteral(", ")) +
                                            QStringLiteral(" ON CONFLICT (supply, time) DO NOTHING"
                                                           " RETURNING supply, time, mv, ma, status"));
        for (const QVariant& v : rows)
            insert.addBindValue(v);
        exec(insert);
        while (insert.next())
            addToDeltas(deltas, insert.value(0).toLongLong(), insert.value(1).toLongLong(), insert.value(4).toInt() == 0,
                        insert.value(2).toLongLong(), insert.value(3).toLongLong());
        rows.clear();
    };
    auto addRow = [&](qint64 serverSupply, const Statement& s, int first) {
        rows << serverSupply << s.columnInt64(first) << localColumn(s, first + 1, intType)
             << localColumn(s, first + 2, intType) << s.columnInt64(first + 3);
        ++sent;
        if (rows.size() / 5 >= kRowsPerInsert)
            sendRows();
    };
    const QHash<qint64, qint64> supplies = supplyIds;
    for (auto it = supplies.constBegin(); it != supplies.constEnd() && sent < budget; ++it) {
        const QHash<qint64, qint64>& readingMarks = marks[QStringLiteral("readings")];
        const qint64 after = readingMarks.value(it.key(), std::numeric_limits<qint64>::min());
        Statement s(local, QStringLiteral("SELECT time, mv, ma, status FROM readings WHERE supply = ? AND time > ?"
                                          " ORDER BY time LIMIT ?"));
        s.bindInt64(1, it.key());
        s.bindInt64(2, after);
        s.bindInt64(3, budget - sent);
        qint64 last = after;
        while (s.step() == Statement::Step::Row) {
            addRow(it.value(), s, 0);
            last = s.columnInt64(0);
        }
        throwOnLocal(s);
        sendRows();
        if (last != after)
            mark(QStringLiteral("readings"), it.key(), last);
    }
    if (sent < budget && hasTable(local, QStringLiteral("late_readings"))) {
        const qint64 after = marks.value(QStringLiteral("late")).value(0, 0);
        Statement s(local, QStringLiteral("SELECT l.id, l.supply, r.time, r.mv, r.ma, r.status FROM late_readings l"
                                          " JOIN readings r ON r.supply = l.supply AND r.time = l.time"
                                          " WHERE l.id > ? ORDER BY l.id LIMIT ?"));
        s.bindInt64(1, after);
        s.bindInt64(2, budget - sent);
        qint64 last = after;
        while (s.step() == Statement::Step::Row) {
            last = s.columnInt64(0);
            if (const auto supply = supplyIds.constFind(s.columnInt64(1)); supply != supplyIds.constEnd())
                addRow(*supply, s, 2);
        }
        throwOnLocal(s);
        sendRows();
        if (last != after)
            mark(QStringLiteral("late"), 0, last);
    }
    {
        // Sums and counts add up; min and max of the parts (LEAST and
        // GREATEST pass over a part without replies, whose values are NULL).
        QSqlQuery upsert = prepared(db, QStringLiteral(
            "INSERT INTO tiers AS t(tier, supply, start, n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (tier, supply, start) DO UPDATE SET"
            " n = t.n + EXCLUDED.n, missed = t.missed + EXCLUDED.missed,"
            " mv_min = LEAST(t.mv_min, EXCLUDED.mv_min), mv_max = GREATEST(t.mv_max, EXCLUDED.mv_max),"
            " ma_min = LEAST(t.ma_min, EXCLUDED.ma_min), ma_max = GREATEST(t.ma_max, EXCLUDED.ma_max),"
            " mv_sum = COALESCE(t.mv_sum + EXCLUDED.mv_sum, t.mv_sum, EXCLUDED.mv_sum),"
            " ma_sum = COALESCE(t.ma_sum + EXCLUDED.ma_sum, t.ma_sum, EXCLUDED.ma_sum)"));
        for (const auto& [key, w] : deltas) {
            upsert.addBindValue(std::get<0>(key));
            upsert.addBindValue(std::get<1>(key));
            upsert.addBindValue(w.start);
            upsert.addBindValue(w.n);
            upsert.addBindValue(w.missed);
            const qint64 values[] = {w.mvMin, w.mvSum, w.mvMax, w.maMin, w.maSum, w.maMax};
            for (qint64 v : values)
                upsert.addBindValue(w.n > 0 ? QVariant(v) : QVariant(intType));
            exec(upsert);
        }
    }

    // Events after their mark.
    {
        const qint64 after = marks.value(QStringLiteral("events")).value(0, 0);
        Statement s(local, QStringLiteral("SELECT id, time, supply, name, detail FROM events WHERE id > ? ORDER BY id"));
        s.bindInt64(1, after);
        QSqlQuery add = prepared(db, QStringLiteral("INSERT INTO events(bench, time, supply, name, detail)"
                                                    " VALUES(?, ?, ?, ?, ?)"));
        qint64 last = after;
        while (s.step() == Statement::Step::Row) {
            add.addBindValue(bench_);
            add.addBindValue(s.columnInt64(1));
            add.addBindValue(nullOr(s.columnIsNull(2), supplyIds.value(s.columnInt64(2)), intType));
            add.addBindValue(s.column(3));
            add.addBindValue(localColumn(s, 4, textType));
            exec(add);
            last = s.columnInt64(0);
        }
        throwOnLocal(s);
        if (last != after)
            mark(QStringLiteral("events"), 0, last);
    }

    if (!db.commit())
        throw ServerFault{db.lastError().text()};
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
