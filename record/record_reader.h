#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "record/tier_window.h"
#include "store/sql.h"

struct RecordedReading {
    qint64 time = 0;
    QString supply;
    bool ok = false;
    qint64 mv = 0, ma = 0; // only when ok
};

struct RecordedEvent {
    qint64 time = 0;
    QString supply; // empty for the bench itself
    QString name;
    QString detail;
};

// Reads a recording folder: every day file in it, each opened read-only
// while the recorder may still be appending to it. Ranges are inclusive
// milliseconds since the epoch and span day files seamlessly. Streams hand
// rows to a sink in time order and hold only one row per supply in memory;
// a sink that returns false ends the stream.
class RecordReader {
public:
    explicit RecordReader(QString folder);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // While one lives, the reader lists the folder once and keeps each day
    // file it opens open, so a run of short reads (a chart's, a readout's)
    // opens each file once. Between reads no transaction is held, so the
    // writer goes on; keep one only for such a run, not for long.
    class KeepOpen {
    public:
        explicit KeepOpen(const RecordReader& reader);
        ~KeepOpen();
        KeepOpen(const KeepOpen&) = delete;
        KeepOpen& operator=(const KeepOpen&) = delete;

    private:
        const RecordReader& reader_;
    };

    QStringList files() const;
    // The supply names recorded between `from` and `to` (every file when
    // the range is open), sorted.
    QStringList supplyNames() const;

    // Readings of the named supplies (all when `supplies` is empty).
    StoreResult readings(const QStringList& supplies, qint64 from, qint64 to,
                         const std::function<bool(const RecordedReading&)>& sink) const;
    // Events of the named supplies and of the bench (all when empty).
    StoreResult events(const QStringList& supplies, qint64 from, qint64 to,
                       const std::function<bool(const RecordedEvent&)>& sink) const;
    // One supply's tier windows whose start lies in the range, oldest first.
    StoreResult tiers(const QString& supply, int tierSeconds, qint64 from, qint64 to, QList<TierWindow>& out) const;
    // The same for several supplies at once, each file opened once: the
    // windows of each named supply (canonical name) that has any.
    StoreResult tiers(const QStringList& supplies, int tierSeconds, qint64 from, qint64 to,
                      QHash<QString, QList<TierWindow>>& out) const;
    // The first and last reading time of the whole recording; false when
    // there is no reading.
    bool extent(qint64& first, qint64& last) const;

private:
    QStringList filesFor(qint64 from, qint64 to) const;
    // A day file open for reading: its own connection, or one kept open,
    // and its supply rows (id -> name) of those wanted.
    struct DayFile {
        Database local;
        Database* db = nullptr;
        QHash<qint64, QString> rows;
    };
    // Opens a day file for reading (or finds it kept open) and its supply
    // rows of those wanted (every row when none is named).
    StoreResult openDayFile(const QString& path, const QSet<QString>& wanted, DayFile& day) const;
    // Visits each day file that may hold times in [from, to] with its supply
    // rows of those wanted, oldest first; stops at a failure or when the
    // visit sets `stop`.
    using DayFileVisit = std::function<StoreResult(const QString& path, Database& db,
                                                   const QHash<qint64, QString>& rows, bool& stop)>;
    StoreResult eachDayFile(qint64 from, qint64 to, const QSet<QString>& wanted, const DayFileVisit& visit) const;
    QString folder_;
    mutable int keepDepth_ = 0;
    mutable QHash<QString, std::shared_ptr<Database>> kept_;
    mutable QStringList keptFiles_;
    mutable bool keptFilesListed_ = false;
};

// The recorded name a supply argument stands for: "single", "slot-KK", and
// also a slot written "slot-K" or as its bare number.
QString CanonicalSupplyName(const QString& text);
