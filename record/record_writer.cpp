#include "record/record_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <sys/stat.h>
#include <utility>

qint64 MilliUnits(double value)
{
    return std::llround(value * 1000.0);
}

struct RecordWriter::Statements {
    explicit Statements(Database& db)
        : reading(db, QStringLiteral("INSERT OR IGNORE INTO readings(supply, time, mv, ma, status) VALUES(?, ?, ?, ?, ?)")),
          event(db, QStringLiteral("INSERT INTO events(time, supply, name, detail) VALUES(?, ?, ?, ?)")),
          findSupply(db, QStringLiteral("SELECT id FROM supplies WHERE name = ? AND address IS ? AND location IS ?"
                                        " AND description IS ? AND rated_v IS ? AND rated_a IS ? ORDER BY id DESC LIMIT 1")),
          addSupply(db, QStringLiteral("INSERT INTO supplies(bench, name, address, location, description, rated_v,"
                                       " rated_a, since) VALUES(?, ?, ?, ?, ?, ?, ?, ?)")),
          loadWindow(db, QStringLiteral("SELECT n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max FROM tiers"
                                        " WHERE tier = ? AND supply = ? AND start = ?")),
          saveWindow(db, QStringLiteral("INSERT OR REPLACE INTO tiers(tier, supply, start, n, missed, mv_min, mv_sum,"
                                        " mv_max, ma_min, ma_sum, ma_max) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          lastOffset(db, QStringLiteral("SELECT utc_offset_s FROM clock ORDER BY time DESC LIMIT 1")),
          addOffset(db, QStringLiteral("INSERT OR REPLACE INTO clock(time, utc_offset_s) VALUES(?, ?)")),
          latestReading(db, QStringLiteral("SELECT MAX(time) FROM readings WHERE supply = ?")),
          addLate(db, QStringLiteral("INSERT INTO late_readings(supply, time) VALUES(?, ?)"))
    {
    }
    bool ok() const
    {
        for (const Statement* s : {&reading, &event, &findSupply, &addSupply, &loadWindow, &saveWindow, &lastOffset, &addOffset, &latestReading, &addLate})
            if (!s->ok())
                return false;
        return true;
    }
    QString error() const
    {
        for (const Statement* s : {&reading, &event, &findSupply, &addSupply, &loadWindow, &saveWindow, &lastOffset, &addOffset, &latestReading, &addLate})
            if (!s->ok())
                return s->error();
        return {};
    }
    Statement reading, event, findSupply, addSupply, loadWindow, saveWindow, lastOffset, addOffset, latestReading, addLate;
};

namespace {

// A value bound as text, or NULL when there is none.
QVariant textOrNull(const QString& text)
{
    return text.isNull() ? QVariant() : QVariant(text);
}

StoreResult stepFailure(Statement& s)
{
    return StoreResult::failure(s.error());
}

// The engine's words for a file it cannot use as a database.
bool looksDamaged(const QString& error)
{
    return error.contains(QLatin1String("malformed")) || error.contains(QLatin1String("not a database"));
}

// Whether a file opens and passes the engine's quick check.
bool passesQuickCheck(const QString& path)
{
    Database db;
    if (!db.open(path, Database::OpenMode::ReadOnly))
        return false;
    Statement s(db, QStringLiteral("PRAGMA quick_check"));
    return s.ok() && s.step() == Statement::Step::Row && s.column(0).toString() == QLatin1String("ok");
}

// The folder's file a damaged day file is renamed to; not a day file name,
// so no reader takes it for one.
QString damagedName(const QString& folder, const QDate& day)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = QStringLiteral("krn-%1.damaged-%2.sqlite").arg(day.toString(Qt::ISODate), stamp);
    for (int k = 2; QFile::exists(QDir(folder).filePath(name)); ++k)
        name = QStringLiteral("krn-%1.damaged-%2-%3.sqlite").arg(day.toString(Qt::ISODate), stamp).arg(k);
    return name;
}

} // namespace

RecordWriter::RecordWriter(QString folder, QString bench) : folder_(std::move(folder)), bench_(std::move(bench)) {}

RecordWriter::~RecordWriter()
{
    close();
}

QString RecordWriter::openFilePath() const
{
    return db_ ? QDir(folder_).filePath(DayFileName(day_)) : QString();
}

void RecordWriter::describe(const SupplyDescription& description)
{
    descriptions_.insert(description.supply, description);
    describedAt_.insert(description.supply, BenchNowMs());
    // The next row of this supply looks its description up afresh.
    ids_.remove(description.supply);
}

void RecordWriter::addReading(const SupplyReading& reading)
{
    Item item;
    item.time = reading.timeMs;
    item.supply = reading.supply;
    item.ok = reading.ok;
    if (reading.ok) {
        item.mv = MilliUnits(reading.volts);
        item.ma = MilliUnits(reading.amps);
    }
    push(std::move(item));
}

void RecordWriter::addEvent(const SupplyEvent& event)
{
    Item item;
    item.isEvent = true;
    item.time = event.timeMs;
    item.supply = event.supply;
    item.name = event.name;
    item.detail = event.detail;
    push(std::move(item));
}

qint64 RecordWriter::unwrittenReadings() const
{
    qint64 n = droppedNotReported_;
    for (const Item& item : pending_)
        n += item.isEvent ? 0 : 1;
    return n;
}

qint64 RecordWriter::unwrittenEvents() const
{
    return qint64(pending_.size()) - (unwrittenReadings() - droppedNotReported_);
}

QStringList RecordWriter::takeNotices()
{
    return std::exchange(notices_, {});
}

bool RecordWriter::openFileStillThere() const
{
    struct stat st {};
    if (::stat(QFile::encodeName(openFilePath()).constData(), &st) != 0)
        return false;
    return quint64(st.st_dev) == fileDevice_ && quint64(st.st_ino) == fileInode_;
}

bool RecordWriter::setAsideIfDamaged(const QDate& day, const QString& error)
{
    const QString path = QDir(folder_).filePath(DayFileName(day));
    if (!looksDamaged(error) || !QFileInfo::exists(path) || passesQuickCheck(path))
        return false;
    closeFile();
    checkedDays_.remove(day);
    const QString aside = damagedName(folder_, day);
    if (!QFile::rename(path, QDir(folder_).filePath(aside)))
        return false;
    // Its log goes with it; the shared-memory index is rebuilt from them.
    QFile::rename(path + QStringLiteral("-wal"), QDir(folder_).filePath(aside + QStringLiteral("-wal")));
    QFile::remove(path + QStringLiteral("-shm"));
    notices_ << QStringLiteral("%1 is damaged (%2): kept as %3, recording goes on in a new %1")
                    .arg(QDir::toNativeSeparators(path), error.trimmed(), aside);
    restartNote_ = QStringLiteral("reason=damaged kept=%1").arg(aside);
    return true;
}

void RecordWriter::push(Item&& item)
{
    if (qsizetype(pending_.size()) >= pendingLimit_) {
        pending_.pop_front();
        ++dropped_;
        ++droppedNotReported_;
    }
    pending_.push_back(std::move(item));
}

StoreResult RecordWriter::flush()
{
    // Removed (rm -r of the folder) or replaced (mv over it): what is still
    // written to the open file would reach no one.
    if (db_ && !openFileStillThere()) {
        const QString path = openFilePath();
        notices_ << QStringLiteral("%1 was removed or replaced while recording: a new file takes the readings from now on")
                        .arg(QDir::toNativeSeparators(path));
        checkedDays_.remove(day_);
        closeFile();
        restartNote_ = QStringLiteral("reason=removed or replaced");
    }
    // A damaged file is set aside at most once a day a flush.
    QDate setAside;
    // The gap goes in with the first rows written after it, and stays
    // counted (not waiting among the items, where it could be dropped in
    // turn) until then.
    bool gapFirst = droppedNotReported_ > 0 && !pending_.empty();
    if (gapFirst) {
        Item gap;
        gap.isEvent = true;
        gap.time = pending_.front().time;
        gap.name = QStringLiteral("recording_gap");
        gap.detail = QStringLiteral("dropped=%1").arg(droppedNotReported_);
        pending_.push_front(std::move(gap));
    }
    while (!pending_.empty()) {
        const QDate day = LocalDayOf(pending_.front().time);
        if (!db_ || day != day_) {
            if (StoreResult r = openDay(day); !r) {
                if (setAside != day && setAsideIfDamaged(day, r.error)) {
                    setAside = day;
                    continue;
                }
                if (gapFirst)
                    pending_.pop_front();
                return r;
            }
        }
        // One transaction for the run of items that falls on this day.
        size_t count = 0;
        StoreResult result;
        {
            Transaction tx(*db_);
            result = tx.begun();
            // Why this file starts afresh, ahead of its first rows.
            if (result && !restartNote_.isEmpty()) {
                Item note;
                note.isEvent = true;
                note.time = pending_.front().time;
                note.name = QStringLiteral("recording_restarted");
                note.detail = restartNote_;
                result = writeItem(note);
            }
            for (; result && count < pending_.size() && LocalDayOf(pending_[count].time) == day; ++count)
                result = writeItem(pending_[count]);
            if (result)
                result = writeWindows();
            if (result)
                result = noteClockOffset(pending_[count - 1].time);
            if (result)
                result = tx.commit();
        }
        if (!result) {
            // Rolled back: the file is as it was, and the items stay.
            closeFile();
            if (setAside != day && setAsideIfDamaged(day, result.error)) {
                setAside = day;
                continue;
            }
            if (gapFirst)
                pending_.pop_front();
            return result;
        }
        pending_.erase(pending_.begin(), pending_.begin() + qsizetype(count));
        restartNote_.clear();
        if (gapFirst) {
            droppedNotReported_ = 0;
            gapFirst = false;
        }
    }
    return {};
}

StoreResult RecordWriter::close()
{
    StoreResult result = flush();
    closeFile();
    return result;
}

StoreResult RecordWriter::openDay(const QDate& day)
{
    if (db_) {
        // The day that ends becomes one plain file, ready to copy.
        db_->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db_->exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    closeFile();
    if (!QDir().mkpath(folder_))
        return StoreResult::failure(QStringLiteral("cannot create the folder"));
    const QString path = QDir(folder_).filePath(DayFileName(day));
    // A file this run did not write is checked once: damage where new rows
    // never reach would otherwise go unseen until the day is read.
    if (!checkedDays_.contains(day)) {
        if (QFileInfo(path).size() > 0 && !passesQuickCheck(path))
            return StoreResult::failure(QStringLiteral("database disk image is malformed (the quick check fails)"));
        checkedDays_.insert(day);
    }
    auto db = std::make_unique<Database>();
    if (StoreResult r = db->open(path, Database::OpenMode::CreateIfMissing); !r)
        return r;
    if (StoreResult r = PrepareRecordingFile(*db, day, bench_); !r)
        return r;
    auto st = std::make_unique<Statements>(*db);
    if (!st->ok())
        return StoreResult::failure(st->error());
    haveOffset_ = false;
    if (st->lastOffset.step() == Statement::Step::Row) {
        lastOffset_ = int(st->lastOffset.columnInt64(0));
        haveOffset_ = true;
    }
    st->lastOffset.reset();
    struct stat info {};
    if (::stat(QFile::encodeName(QDir(folder_).filePath(DayFileName(day))).constData(), &info) != 0)
        return StoreResult::failure(QStringLiteral("the day file vanished as it was opened"));
    fileDevice_ = quint64(info.st_dev);
    fileInode_ = quint64(info.st_ino);
    day_ = day;
    st_ = std::move(st);
    db_ = std::move(db);
    return {};
}

void RecordWriter::closeFile()
{
    st_.reset();
    db_.reset();
    ids_.clear();
    tiers_.clear();
    latest_.clear();
    haveOffset_ = false;
}

StoreResult RecordWriter::writeItem(const Item& item)
{
    qint64 supply = 0;
    if (!item.supply.isEmpty())
        if (StoreResult r = supplyId(item.supply, item.time, supply); !r)
            return r;
    if (item.isEvent) {
        Statement& s = st_->event;
        s.reset();
        s.bindInt64(1, item.time);
        if (item.supply.isEmpty())
            s.bindNull(2);
        else
            s.bindInt64(2, supply);
        s.bind(3, item.name);
        s.bind(4, textOrNull(item.detail));
        return s.run();
    }
    Statement& s = st_->reading;
    s.reset();
    s.bindInt64(1, supply);
    s.bindInt64(2, item.time);
    if (item.ok) {
        s.bindInt64(3, item.mv);
        s.bindInt64(4, item.ma);
    }
    s.bindInt64(5, item.ok ? ReadingOk : ReadingNoReply);
    if (StoreResult r = s.run(); !r)
        return r;
    // A second reading of the same supply in the same millisecond is not
    // kept, so it does not count in the tiers either.
    if (db_->changes() != 1)
        return {};
    if (StoreResult r = noteIfLate(supply, item.time); !r)
        return r;
    return addToTiers(supply, item);
}

StoreResult RecordWriter::noteIfLate(qint64 supply, qint64 time)
{
    auto latest = latest_.find(supply);
    if (latest == latest_.end()) {
        // The row's latest reading, this one included (it is in already).
        Statement& s = st_->latestReading;
        s.reset();
        s.bindInt64(1, supply);
        if (s.step() != Statement::Step::Row)
            return stepFailure(s);
        const qint64 found = s.columnInt64(0);
        s.reset();
        latest = latest_.insert(supply, found);
        if (found == time)
            return {};
    } else if (time > *latest) {
        *latest = time;
        return {};
    }
    Statement& s = st_->addLate;
    s.reset();
    s.bindInt64(1, supply);
    s.bindInt64(2, time);
    return s.run();
}

StoreResult RecordWriter::supplyId(const QString& name, qint64 time, qint64& id)
{
    if (auto it = ids_.constFind(name); it != ids_.constEnd()) {
        id = *it;
        return {};
    }
    SupplyDescription d = descriptions_.value(name);
    const QVariantList key = {name, textOrNull(d.address), textOrNull(d.location), textOrNull(d.description),
                              d.ratedV > 0 ? QVariant(d.ratedV) : QVariant(), d.ratedC > 0 ? QVariant(d.ratedC) : QVariant()};
    Statement& find = st_->findSupply;
    find.reset();
    find.bindAll(key);
    const Statement::Step step = find.step();
    if (step == Statement::Step::Error)
        return stepFailure(find);
    if (step == Statement::Step::Row) {
        id = find.columnInt64(0);
        find.reset();
    } else {
        find.reset();
        Statement& add = st_->addSupply;
        add.reset();
        add.bind(1, bench_);
        for (int i = 0; i < key.size(); ++i)
            add.bind(i + 2, key.at(i));
        add.bindInt64(8, std::min(describedAt_.value(name, time), time));
        if (StoreResult r = add.run(); !r)
            return r;
        id = db_->lastInsertRowId();
    }
    ids_.insert(name, id);
    return {};
}

StoreResult RecordWriter::addToTiers(qint64 supply, const Item& item)
{
    SupplyTiers& t = tiers_[supply];
    for (size_t i = 0; i < std::size(TierSeconds); ++i) {
        TierWindow& w = t.windows[i];
        const qint64 start = TierWindowStart(item.time, TierSeconds[i]);
        if (!t.loaded[i] || w.start != start) {
            if (t.loaded[i] && t.dirty[i])
                if (StoreResult r = saveWindow(supply, w); !r)
                    return r;
            w = TierWindow{TierSeconds[i], start};
            if (StoreResult r = loadWindow(supply, w); !r)
                return r;
            t.loaded[i] = true;
        }
        if (item.ok)
            w.addReply(item.mv, item.ma);
        else
            w.addMissed();
        t.dirty[i] = true;
    }
    return {};
}

StoreResult RecordWriter::loadWindow(qint64 supply, TierWindow& w)
{
    Statement& s = st_->loadWindow;
    s.reset();
    s.bindInt64(1, w.tier);
    s.bindInt64(2, supply);
    s.bindInt64(3, w.start);
    const Statement::Step step = s.step();
    if (step == Statement::Step::Error)
        return stepFailure(s);
    if (step == Statement::Step::Row)
        ReadTierCounts(w, s, 0);
    s.reset();
    return {};
}

StoreResult RecordWriter::saveWindow(qint64 supply, const TierWindow& w)
{
    Statement& s = st_->saveWindow;
    s.reset();
    const qint64 values[] = {w.tier, supply, w.start, w.n, w.missed, w.mvMin, w.mvSum, w.mvMax, w.maMin, w.maSum, w.maMax};
    for (int k = 0; k < 11; ++k)
        s.bindInt64(k + 1, values[k]);
    if (w.n == 0) // no reply in the window: no values
        for (int k = 6; k <= 11; ++k)
            s.bindNull(k);
    return s.run();
}

StoreResult RecordWriter::writeWindows()
{
    for (auto it = tiers_.begin(); it != tiers_.end(); ++it) {
        SupplyTiers& t = it.value();
        for (size_t i = 0; i < std::size(TierSeconds); ++i) {
            if (!t.loaded[i] || !t.dirty[i])
                continue;
            if (StoreResult r = saveWindow(it.key(), t.windows[i]); !r)
                return r;
            t.dirty[i] = false;
        }
    }
    return {};
}

StoreResult RecordWriter::noteClockOffset(qint64 time)
{
    const int offset = QDateTime::fromMSecsSinceEpoch(time, Qt::LocalTime).offsetFromUtc();
    if (haveOffset_ && offset == lastOffset_)
        return {};
    Statement& s = st_->addOffset;
    s.reset();
    s.bindInt64(1, time);
    s.bindInt64(2, offset);
    if (StoreResult r = s.run(); !r)
        return r;
    lastOffset_ = offset;
    haveOffset_ = true;
    return {};
}
