#pragma once
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>

#include "common/bench_events.h"
#include "record/record_schema.h"
#include "record/tier_window.h"
#include "store/sql.h"

// Appends readings and events to the day files of a recording folder. It
// keeps what it is given in memory until flush(), which writes it in one
// transaction per day file it touches, and updates the tiers as the rows go
// in. Nothing here waits or keeps time: the Recorder calls flush() once a
// second, and a tool can drive it with any times it likes.
//
// A flush that fails (full disk, unwritable folder) writes nothing of the
// day it failed on: the transaction is rolled back, the file closed, and
// everything not yet committed stays pending for the next try. So a retry
// neither loses nor doubles a row, and what is on disk stays as it was.
//
// Two faults are mended at once, each said in a notice: a day file that was
// removed or replaced while open (the path no longer leads to the open file)
// is left, and a new file takes the rows from then on; a day file the engine
// finds damaged is renamed "krn-DAY.damaged-TIME.sqlite" (kept, and no
// longer a day file) and a new one started.
class RecordWriter {
public:
    RecordWriter(QString folder, QString bench);
    ~RecordWriter();
    RecordWriter(const RecordWriter&) = delete;
    RecordWriter& operator=(const RecordWriter&) = delete;

    // The supply's address, location and description from now on.
    void describe(const SupplyDescription& description);
    void addReading(const SupplyReading& reading);
    void addEvent(const SupplyEvent& event);

    StoreResult flush();
    // Flushes, then checkpoints and closes the open file.
    StoreResult close();

    qsizetype pendingCount() const { return qsizetype(pending_.size()); }
    // At most this many items wait while nothing can be written; beyond it
    // the oldest go, and a "recording_gap" event says how many.
    void setPendingLimit(qsizetype limit) { pendingLimit_ = limit; }
    qint64 droppedCount() const { return dropped_; }
    // What waits and is not on disk: readings (those dropped beyond the
    // limit and not yet noted in a file included) and events.
    qint64 unwrittenReadings() const;
    qint64 unwrittenEvents() const;

    // What the writer mended since the last call, one line each.
    QStringList takeNotices();

    QString folder() const { return folder_; }
    QString bench() const { return bench_; }
    // The day file open for writing; empty when none is.
    QString openFilePath() const;

private:
    struct Item {
        bool isEvent = false;
        qint64 time = 0;
        QString supply;
        qint64 mv = 0, ma = 0;
        bool ok = false;
        QString name, detail;
    };
    struct SupplyTiers {
        std::array<TierWindow, std::size(TierSeconds)> windows{};
        bool loaded[std::size(TierSeconds)] = {};
        bool dirty[std::size(TierSeconds)] = {};
    };
    struct Statements;

    void push(Item&& item);
    StoreResult openDay(const QDate& day);
    void closeFile();
    StoreResult writeItem(const Item& item);
    StoreResult supplyId(const QString& name, qint64 time, qint64& id);
    StoreResult addToTiers(qint64 supply, const Item& item);
    // Notes a reading not after the supply row's latest in the file.
    StoreResult noteIfLate(qint64 supply, qint64 time);
    StoreResult loadWindow(qint64 supply, TierWindow& window);
    StoreResult saveWindow(qint64 supply, const TierWindow& window);
    StoreResult writeWindows();
    StoreResult noteClockOffset(qint64 time);
    // Whether the open file is still the one at its path.
    bool openFileStillThere() const;
    // Renames a day file the engine cannot use aside; false when it looks
    // sound after all (the fault was something else).
    bool setAsideIfDamaged(const QDate& day, const QString& error);


    QString folder_;
    QString bench_;
    std::deque<Item> pending_;
    // About 150 bytes an item: some 75 MB, 17 hours of 32 supplies at a 4 s pass.
    qsizetype pendingLimit_ = 500'000;
    qint64 dropped_ = 0;
    qint64 droppedNotReported_ = 0;
    QHash<QString, SupplyDescription> descriptions_;
    QHash<QString, qint64> describedAt_;

    // The open day file and what belongs to it.
    QDate day_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<Statements> st_;
    QHash<QString, qint64> ids_; // supply name -> row of its current description
    QHash<qint64, SupplyTiers> tiers_;
    QHash<qint64, qint64> latest_; // supply row -> its latest reading time in the file
    int lastOffset_ = 0;
    bool haveOffset_ = false;
    quint64 fileDevice_ = 0, fileInode_ = 0;
    QStringList notices_;
    QSet<QDate> checkedDays_; // day files found sound (or made) by this writer
    QString restartNote_; // written as a recording_restarted event with the next rows
};

// Millivolts or milliamperes of a reading's value, rounded.
qint64 MilliUnits(double value);
