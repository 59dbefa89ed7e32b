#include "record/record_reader.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <memory>
#include <queue>
#include <vector>

#include "common/bench_events.h"
#include "record/record_schema.h"

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

// The supplies rows of a file: id -> name, only those asked for.
StoreResult supplyRows(Database& db, const QSet<QString>& wanted, QHash<qint64, QString>& out)
{
    Statement s(db, QStringLiteral("SELECT id, name FROM supplies ORDER BY id"));
    for (;;) {
        switch (s.step()) {
        case Statement::Step::Row: {
            const QString name = s.column(1).toString();
            if (wanted.isEmpty() || wanted.contains(name))
                out.insert(s.columnInt64(0), name);
            continue;
        }
        case Statement::Step::Done:
            return {};
        case Statement::Step::Error:
            return StoreResult::failure(s.error());
        }
    }
}

StoreResult openReadOnly(Database& db, const QString& path)
{
    return db.open(path, Database::OpenMode::ReadOnly);
}


QSet<QString> canonicalSet(const QStringList& supplies)
{
    QSet<QString> set;
    for (const QString& s : supplies)
        set.insert(CanonicalSupplyName(s));
    return set;
}

// One supply row's readings in a file, ordered by time.
struct Cursor {
    std::unique_ptr<Statement> statement;
    QString name;
    RecordedReading current;
    bool advance()
    {
        const Statement::Step step = statement->step();
        if (step != Statement::Step::Row)
            return false;
        current.time = statement->columnInt64(0);
        current.ok = statement->columnInt64(3) == 0;
        current.mv = current.ok ? statement->columnInt64(1) : 0;
        current.ma = current.ok ? statement->columnInt64(2) : 0;
        return true;
    }
};

} // namespace

QString CanonicalSupplyName(const QString& text)
{
    static const QRegularExpression slot(QStringLiteral("^(?:slot-)?(\\d{1,2})$"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = slot.match(t);
    return m.hasMatch() ? SlotSupplyName(m.captured(1).toInt()) : t;
}

RecordReader::RecordReader(QString folder) : folder_(std::move(folder)) {}

RecordReader::~RecordReader() = default;

QStringList RecordReader::files() const
{
    if (keepDepth_ > 0) {
        if (!keptFilesListed_) {
            keptFiles_ = DayFilesIn(folder_);
            keptFilesListed_ = true;
        }
        return keptFiles_;
    }
    return DayFilesIn(folder_);
}

RecordReader::KeepOpen::KeepOpen(const RecordReader& reader) : reader_(reader)
{
    ++reader_.keepDepth_;
}

RecordReader::KeepOpen::~KeepOpen()
{
    if (--reader_.keepDepth_ == 0) {
        reader_.kept_.clear();
        reader_.keptFiles_.clear();
        reader_.keptFilesListed_ = false;
    }
}

StoreResult RecordReader::openDayFile(const QString& path, const QSet<QString>& wanted, DayFile& day) const
{
    Database*& db = day.db;
    db = &day.local;
    if (keepDepth_ > 0) {
        auto it = kept_.find(path);
        if (it == kept_.end()) {
            auto opened = std::make_shared<Database>();
            if (StoreResult r = openReadOnly(*opened, path); !r)
                return StoreResult::failure(QStringLiteral("%1: %2").arg(path, r.error));
            it = kept_.insert(path, opened);
        }
        db = it->get();
    } else if (StoreResult r = openReadOnly(day.local, path); !r) {
        return StoreResult::failure(QStringLiteral("%1: %2").arg(path, r.error));
    }
    return supplyRows(*db, wanted, day.rows);
}

QStringList RecordReader::filesFor(qint64 from, qint64 to) const
{
    // A day's file may hold times a day either side of its local day (another
    // time zone, a clock set back), so the choice is a little wide.
    QStringList chosen;
    for (const QString& path : files()) {
        const QDate day = DayOfFileName(QFileInfo(path).fileName());
        const qint64 start = LocalDayStartMs(day);
        if (start - kDayMs <= to && start + 2 * kDayMs >= from)
            chosen.append(path);
    }
    return chosen;
}

StoreResult RecordReader::eachDayFile(qint64 from, qint64 to, const QSet<QString>& wanted, const DayFileVisit& visit) const
{
    for (const QString& path : filesFor(from, to)) {
        DayFile day;
        if (StoreResult r = openDayFile(path, wanted, day); !r)
            return r;
        bool stop = false;
        if (StoreResult r = visit(path, *day.db, day.rows, stop); !r || stop)
            return r;
    }
    return {};
}

QStringList RecordReader::supplyNames() const
{
    QSet<QString> names;
    for (const QString& path : files()) {
        Database db;
        if (!openReadOnly(db, path))
            continue;
        QHash<qint64, QString> rows;
        if (supplyRows(db, {}, rows))
            for (const QString& n : rows)
                names.insert(n);
    }
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

StoreResult RecordReader::readings(const QStringList& supplies, qint64 from, qint64 to,
                                   const std::function<bool(const RecordedReading&)>& sink) const
{
    return eachDayFile(from, to, canonicalSet(supplies), [&](const QString& path, Database& db,
                                                             const QHash<qint64, QString>& rows, bool& stop) {
        std::vector<Cursor> cursors;
        cursors.reserve(size_t(rows.size()));
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            Cursor c;
            c.statement = std::make_unique<Statement>(
                db, QStringLiteral("SELECT time, mv, ma, status FROM readings WHERE supply = ? AND time >= ?"
                                   " AND time <= ? ORDER BY time"));
            c.statement->bindInt64(1, it.key());
            c.statement->bindInt64(2, from);
            c.statement->bindInt64(3, to);
            if (!c.statement->ok())
                return StoreResult::failure(c.statement->error());
            c.name = it.value();
            c.current.supply = c.name;
            cursors.push_back(std::move(c));
        }
        // Merge the supplies' streams by time (ties in supply order).
        auto later = [&cursors](size_t a, size_t b) {
            const RecordedReading& x = cursors[a].current;
            const RecordedReading& y = cursors[b].current;
            return x.time != y.time ? x.time > y.time : x.supply > y.supply;
        };
        std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
        for (size_t i = 0; i < cursors.size(); ++i)
            if (cursors[i].advance())
                heap.push(i);
        while (!heap.empty()) {
            const size_t i = heap.top();
            heap.pop();
            if (!sink(cursors[i].current)) {
                stop = true;
                return StoreResult{};
            }
            if (cursors[i].advance())
                heap.push(i);
        }
        for (const Cursor& c : cursors)
            if (!c.statement->ok())
                return StoreResult::failure(QStringLiteral("%1: %2").arg(path, c.statement->error()));
        return StoreResult{};
    });
}

StoreResult RecordReader::events(const QStringList& supplies, qint64 from, qint64 to,
                                 const std::function<bool(const RecordedEvent&)>& sink) const
{
    const QSet<QString> wanted = canonicalSet(supplies);
    return eachDayFile(from, to, {}, [&](const QString& path, Database& db, const QHash<qint64, QString>& names,
                                         bool& stop) {
        Statement s(db, QStringLiteral("SELECT time, supply, name, detail FROM events WHERE time >= ? AND time <= ?"
                                       " ORDER BY time, id"));
        s.bindInt64(1, from);
        s.bindInt64(2, to);
        while (s.step() == Statement::Step::Row) {
            RecordedEvent e;
            e.time = s.columnInt64(0);
            e.supply = s.columnIsNull(1) ? QString() : names.value(s.columnInt64(1));
            if (!wanted.isEmpty() && !e.supply.isEmpty() && !wanted.contains(e.supply))
                continue;
            e.name = s.column(2).toString();
            e.detail = s.column(3).toString();
            if (!sink(e)) {
                stop = true;
                return StoreResult{};
            }
        }
        if (!s.ok())
            return StoreResult::failure(QStringLiteral("%1: %2").arg(path, s.error()));
        return StoreResult{};
    });
}

StoreResult RecordReader::tiers(const QString& supply, int tierSeconds, qint64 from, qint64 to,
                                QList<TierWindow>& out) const
{
    QHash<QString, QList<TierWindow>> bySupply;
    const QString name = CanonicalSupplyName(supply);
    StoreResult r = tiers(QStringList{name}, tierSeconds, from, to, bySupply);
    out = bySupply.value(name);
    return r;
}

StoreResult RecordReader::tiers(const QStringList& supplies, int tierSeconds, qint64 from, qint64 to,
                                QHash<QString, QList<TierWindow>>& out) const
{
    out.clear();
    return eachDayFile(from, to, canonicalSet(supplies), [&](const QString& path, Database& db,
                                                             const QHash<qint64, QString>& rows, bool&) {
        if (rows.isEmpty())
            return StoreResult{};
        QHash<QString, std::vector<TierWindow>> found;
        Statement s(db, QStringLiteral("SELECT start, n, missed, mv_min, mv_sum, mv_max, ma_min, ma_sum, ma_max"
                                       " FROM tiers WHERE tier = ? AND supply = ? AND start >= ? AND start <= ?"
                                       " ORDER BY start"));
        for (auto it = rows.constBegin(); it != rows.constEnd(); ++it) {
            s.reset();
            s.bindInt64(1, tierSeconds);
            s.bindInt64(2, it.key());
            s.bindInt64(3, from);
            s.bindInt64(4, to);
            std::vector<TierWindow>& into = found[it.value()];
            while (s.step() == Statement::Step::Row) {
                TierWindow w{tierSeconds, s.columnInt64(0)};
                ReadTierCounts(w, s, 1);
                into.push_back(w);
            }
            if (!s.ok())
                return StoreResult::failure(QStringLiteral("%1: %2").arg(path, s.error()));
        }
        for (auto it = found.begin(); it != found.end(); ++it) {
            std::vector<TierWindow>& windows = it.value();
            std::stable_sort(windows.begin(), windows.end(),
                             [](const TierWindow& a, const TierWindow& b) { return a.start < b.start; });
            QList<TierWindow>& list = out[it.key()];
            for (const TierWindow& w : windows) {
                // A window split between two description rows or two files is one.
                if (!list.isEmpty() && list.last().start == w.start)
                    MergeTierWindow(list.last(), w);
                else
                    list.append(w);
            }
            if (list.isEmpty())
                out.remove(it.key());
        }
        return StoreResult{};
    });
}

bool RecordReader::extent(qint64& first, qint64& last) const
{
    const QStringList all = files();
    // The oldest file that holds a reading gives the first time, the newest
    // one the last. Rows are keyed by supply and time, so each supply's end
    // is one look-up and no file is scanned.
    auto endOf = [](const QString& path, const char* sql, qint64& into) {
        Database db;
        if (!openReadOnly(db, path))
            return false;
        Statement s(db, QString::fromLatin1(sql));
        if (s.step() != Statement::Step::Row || s.columnIsNull(0))
            return false;
        into = s.columnInt64(0);
        return true;
    };
    bool found = false;
    for (const QString& path : all)
        if ((found = endOf(path, "SELECT min((SELECT min(time) FROM readings r WHERE r.supply = s.id)) FROM supplies s",
                           first)))
            break;
    if (!found)
        return false;
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        if (endOf(*it, "SELECT max((SELECT max(time) FROM readings r WHERE r.supply = s.id)) FROM supplies s", last))
            break;
    return true;
}
