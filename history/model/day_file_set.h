#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "history/model/time_span.h"
#include "record/tier_window.h"
#include "store/sql.h"

// The newest file layout this reader knows.
constexpr int ReadableSchemaVersion = 1;

// The day files of a recording folder as one reader sees them, for one
// thread: the folder is listed again only when it changed, each file's
// supplies and first and last reading are read once (the growing files'
// again on refresh()), files are chosen by their names and those extents
// before any is opened, and at most a few connections stay open. A file
// that cannot be read is skipped and named; the others are read as usual.
class DayFileSet {
public:
    explicit DayFileSet(QString folder, int maxOpen = 6);
    ~DayFileSet();
    DayFileSet(const DayFileSet&) = delete;
    DayFileSet& operator=(const DayFileSet&) = delete;

    struct File {
        QString path;
        qint64 dayStart = 0;
        // Identity of what is behind the name (a replaced file is another).
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modified = 0;
        bool examined = false;
        QString error; // why it is skipped; empty when it reads
        QHash<QString, qint64> supplyIds; // name -> row id
        qint64 first = 0, last = -1; // reading times; last < first when none
    };

    // Lists the folder when it changed and looks again at the files whose
    // size or time changed (a growing day file); true when the file list,
    // a file's supplies or extent changed.
    bool refresh();
    const std::vector<File>& files() const { return files_; }
    // Goes up when a file came, went or was replaced: what was read before
    // may be wrong now.
    int generation() const { return generation_; }
    QStringList supplyNames() const;
    TimeSpan recorded() const;
    // Files skipped, by name, with their reasons.
    QHash<QString, QString> errors() const;

    // Files that may hold times in [from, to), chosen by name and extent.
    std::vector<int> filesFor(qint64 from, qint64 to) const;

    // The rows of one supply in [from, to) of a file, in time order. False
    // when the file could not be read (its error is noted).
    struct Raw {
        qint64 time;
        qint32 mv, ma; // ma < 0: no reply
    };
    bool readRaw(int file, const QString& supply, qint64 from, qint64 to, std::vector<Raw>& out);
    bool readTiers(int file, const QString& supply, int tier, qint64 from, qint64 to, std::vector<TierWindow>& out);
    struct Event {
        qint64 time;
        QString supply, name, detail;
    };
    bool readEvents(int file, qint64 from, qint64 to, std::vector<Event>& out);

    int openConnections() const { return int(open_.size()); }

private:
    Database* connection(int file);
    // The supply's row id in a file and the file's connection; false when
    // the file does not hold the supply or cannot be opened.
    bool supplyConnection(int file, const QString& supply, qint64& id, Database*& db);
    void examine(File& file, bool reopen);
    void fail(File& file, const QString& reason);

    QString folder_;
    int maxOpen_;
    qint64 folderModified_ = -1;
    int generation_ = 0;
    std::vector<File> files_;
    // Most recently used first.
    struct Open {
        QString path;
        std::unique_ptr<Database> db;
    };
    std::list<Open> open_;
};
