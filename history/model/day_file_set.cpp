#include "history/model/day_file_set.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

#include <algorithm>

#include "record/record_schema.h"

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// The growing files: today's and yesterday's (a reading just after midnight
// may still land in it), looked at again on every refresh.
constexpr size_t kLiveFiles = 2;

struct Identity {
    bool exists = false;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modified = 0;
};

Identity identityOf(const QString& path)
{
    Identity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.inode = quint64(st.st_ino);
    id.size = qint64(st.st_size);
    id.modified = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

bool sameIdentity(const DayFileSet::File& f, const Identity& id)
{
    return f.inode == id.inode && f.size == id.size && f.modified == id.modified;
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

DayFileSet::DayFileSet(QString folder, int maxOpen) : folder_(std::move(folder)), maxOpen_(std::max(maxOpen, 1)) {}

DayFileSet::~DayFileSet() = default;

void DayFileSet::fail(File& file, const QString& reason)
{
    file.error = reason;
    open_.remove_if([&](const Open& o) { return o.path == file.path; });
}

Database* DayFileSet::connection(int index)
{
    File& file = files_[size_t(index)];
    for (auto it = open_.begin(); it != open_.end(); ++it)
        if (it->path == file.path) {
            open_.splice(open_.begin(), open_, it);
            return open_.front().db.get();
        }
    auto db = std::make_unique<Database>();
    if (StoreResult r = db->open(file.path, Database::OpenMode::ReadOnly); !r) {
        fail(file, r.error);
        return nullptr;
    }
    // A file of a newer layout may mean other things by the same columns:
    // refuse it rather than read it wrong.
    {
        Statement s(*db, QStringLiteral("SELECT value FROM meta WHERE key = 'schema_version'"));
        const Statement::Step step = s.step();
        if (step == Statement::Step::Error) {
            const QString error = s.error();
            fail(file, error.startsWith(QLatin1String("no such table"))
                           ? QStringLiteral("not a recording file (%1)").arg(error)
                           : error);
            return nullptr;
        }
        if (step == Statement::Step::Row) {
            bool ok = false;
            const int version = s.column(0).toString().toInt(&ok);
            if (!ok || version > ReadableSchemaVersion) {
                fail(file, QStringLiteral("schema version %1 is newer than this program reads (%2)")
                               .arg(s.column(0).toString())
                               .arg(ReadableSchemaVersion));
                return nullptr;
            }
        }
    }
    open_.push_front({file.path, std::move(db)});
    while (int(open_.size()) > maxOpen_)
        open_.pop_back();
    return open_.front().db.get();
}

void DayFileSet::examine(File& file, bool reopen)
{
    file.examined = true;
    file.error.clear();
    file.supplyIds.clear();
    file.first = 0;
    file.last = -1;
    if (reopen)
        open_.remove_if([&](const Open& o) { return o.path == file.path; });
    const int index = int(&file - files_.data());
    Database* db = connection(index);
    if (!db)
        return;
    Statement s(*db, QStringLiteral("SELECT id, name FROM supplies ORDER BY id"));
    Statement::Step step;
    while ((step = s.step()) == Statement::Step::Row)
        file.supplyIds.insert(s.column(1).toString(), s.columnInt64(0));
    if (step == Statement::Step::Error) {
        fail(file, s.error());
        file.supplyIds.clear();
        return;
    }
    // Rows are keyed by supply and time: each end is one look-up a supply.
    Statement ends(*db, QStringLiteral("SELECT min((SELECT min(time) FROM readings r WHERE r.supply = s.id)),"
                                       " max((SELECT max(time) FROM readings r WHERE r.supply = s.id)) FROM supplies s"));
    if (ends.step() != Statement::Step::Row) {
        fail(file, ends.error());
        file.supplyIds.clear();
        return;
    }
    if (!ends.columnIsNull(0)) {
        file.first = ends.columnInt64(0);
        file.last = ends.columnInt64(1);
    }
}

bool DayFileSet::refresh()
{
    bool changed = false;
    const Identity folder = identityOf(folder_);
    if (!folder.exists || folder.modified != folderModified_) {
        folderModified_ = folder.exists ? folder.modified : -1;
        std::vector<File> listed;
        for (const QString& path : DayFilesIn(folder_)) {
            auto old = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.path == path; });
            if (old != files_.end()) {
                listed.push_back(std::move(*old));
            } else {
                File f;
                f.path = path;
                f.dayStart = LocalDayStartMs(DayOfFileName(fileName(path)));
                listed.push_back(std::move(f));
                changed = true;
            }
        }
        if (listed.size() != files_.size())
            changed = true;
        QSet<QString> kept;
        for (const File& f : listed)
            kept.insert(f.path);
        open_.remove_if([&](const Open& o) { return !kept.contains(o.path); });
        if (changed)
            ++generation_;
        files_ = std::move(listed);
        // A listing is a chance to notice a file replaced under its name.
        for (File& f : files_) {
            const Identity id = identityOf(f.path);
            if (!f.examined || f.inode != id.inode) {
                if (f.examined)
                    ++generation_;
                f.inode = id.inode;
                f.size = id.size;
                f.modified = id.modified;
                examine(f, true);
                changed = true;
            }
        }
    }
    for (size_t i = 0; i < files_.size(); ++i) {
        File& f = files_[i];
        const bool live = i + kLiveFiles >= files_.size();
        if (!live && f.error.isEmpty())
            continue;
        // A growing file's main file may not change while its log grows:
        // its supplies and ends are looked at again on an open connection.
        const Identity id = identityOf(f.path);
        if (!live && f.examined && sameIdentity(f, id) && f.error.isEmpty())
            continue;
        const bool replaced = f.inode != id.inode;
        const auto supplies = f.supplyIds;
        const qint64 first = f.first, last = f.last;
        const QString error = f.error;
        f.inode = id.inode;
        f.size = id.size;
        f.modified = id.modified;
        examine(f, replaced || !error.isEmpty());
        if (replaced)
            ++generation_;
        if (f.supplyIds != supplies || f.first != first || f.last != last || f.error != error)
            changed = true;
    }
    return changed;
}

QStringList DayFileSet::supplyNames() const
{
    QSet<QString> names;
    for (const File& f : files_)
        for (auto it = f.supplyIds.constBegin(); it != f.supplyIds.constEnd(); ++it)
            names.insert(it.key());
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

TimeSpan DayFileSet::recorded() const
{
    TimeSpan span;
    bool any = false;
    for (const File& f : files_) {
        if (f.last < f.first)
            continue;
        span.from = any ? std::min(span.from, f.first) : f.first;
        span.to = any ? std::max(span.to, f.last + 1) : f.last + 1;
        any = true;
    }
    return span;
}

QHash<QString, QString> DayFileSet::errors() const
{
    QHash<QString, QString> out;
    for (const File& f : files_)
        if (!f.error.isEmpty())
            out.insert(fileName(f.path), f.error);
    return out;
}

std::vector<int> DayFileSet::filesFor(qint64 from, qint64 to) const
{
    // A day's file may hold times a day either side of its local day (another
    // time zone, a clock set back): its name narrows the choice, its extent
    // (read once) decides.
    std::vector<int> chosen;
    for (size_t i = 0; i < files_.size(); ++i) {
        const File& f = files_[i];
        if (f.dayStart - kDayMs >= to || f.dayStart + 2 * kDayMs <= from)
            continue;
        if (f.examined && f.error.isEmpty() && (f.last < f.first || f.last < from || f.first >= to))
            continue;
        chosen.push_back(int(i));
    }
    return chosen;
}

bool DayFileSet::supplyConnection(int index, const QString& supply, qint64& id, Database*& db)
{
    const File& file = files_[size_t(index)];
    const auto it = file.supplyIds.constFind(supply);
    if (it == file.supplyIds.constEnd())
        return false; // not in this file: nothing to read
    id = *it;
    db = connection(index);
    return db != nullptr;
}

bool DayFileSet::readRaw(int index, const QString& supply, qint64 from, qint64 to, std::vector<Raw>& out)
{
    File& file = files_[size_t(index)];
    qint64 id = 0;
    Database* db = nullptr;
    if (!supplyConnection(index, supply, id, db))
        return file.error.isEmpty();
    Statement s(*db, QStringLiteral("SELECT time, mv, ma, status FROM readings WHERE supply = ? AND time >= ?"
                                    " AND time < ? ORDER BY time"));
    s.bindInt64(1, id);
    s.bindInt64(2, from);
    s.bindInt64(3, to);
    Statement::Step step;
    while ((step = s.step()) == Statement::Step::Row) {
        const bool ok = s.columnInt64(3) == 0;
        out.push_back({s.columnInt64(0), ok ? qint32(s.columnInt64(1)) : 0, ok ? qint32(s.columnInt64(2)) : -1});
    }
    if (step == Statement::Step::Error) {
        fail(file, s.error());
        return false;
    }
    return true;
}

bool DayFileSet::readTiers(int index, const QString& supply, int tier, qint64 from, qint64 to,
                           std::vector<TierWindow>& out)
{
    File& file = files_[size_t(index)];
    qint64 id = 0;
    Database* db = nullptr;
    if (!supplyConnection(index, supply, id, db))
        return file.error.isEmpty();
    Statement s(*db, QStringLiteral("SELECT start, n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max"
                                    " FROM tiers WHERE tier = ? AND supply = ? AND start >= ? AND start < ?"
                                    " ORDER BY start"));
    s.bindInt64(1, tier);
    s.bindInt64(2, id);
    s.bindInt64(3, from);
    s.bindInt64(4, to);
    Statement::Step step;
    while ((step = s.step()) == Statement::Step::Row) {
        TierWindow w{tier, s.columnInt64(0)};
        ReadTierCounts(w, s, 1);
        out.push_back(w);
    }
    if (step == Statement::Step::Error) {
        fail(file, s.error());
        return false;
    }
    return true;
}

bool DayFileSet::readEvents(int index, qint64 from, qint64 to, std::vector<Event>& out)
{
    File& file = files_[size_t(index)];
    Database* db = connection(index);
    if (!db)
        return false;
    QHash<qint64, QString> names;
    for (auto it = file.supplyIds.constBegin(); it != file.supplyIds.constEnd(); ++it)
        names.insert(it.value(), it.key());
    Statement s(*db, QStringLiteral("SELECT time, supply, name, detail FROM events WHERE time >= ? AND time < ?"
                                    " ORDER BY time, id"));
    s.bindInt64(1, from);
    s.bindInt64(2, to);
    Statement::Step step;
    while ((step = s.step()) == Statement::Step::Row)
        out.push_back({s.columnInt64(0), s.columnIsNull(1) ? QString() : names.value(s.columnInt64(1)),
                       s.column(2).toString(), s.column(3).toString()});
    if (step == Statement::Step::Error) {
        fail(file, s.error());
        return false;
    }
    return true;
}
