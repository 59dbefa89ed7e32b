#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "history/model/block_cache.h"

// What the folder holds: its supplies, the first and last reading, and the
// files skipped with their reasons.
struct RecordingCatalog {
    QStringList supplies;
    TimeSpan recorded;
    QHash<QString, QString> badFiles;
    int files = 0;
    int generation = 0;
};

// Reads the recording on a thread of its own, so a slow or locked file never
// stops the window: blocks asked for come back by blocksRead(), newest
// request first, the catalog by catalogRead(). A new request of a kind
// replaces what of that kind still waits.
class HistoryReader : public QObject {
    Q_OBJECT
public:
    explicit HistoryReader(QString folder, QObject* parent = nullptr);
    ~HistoryReader() override;

    enum class Kind { View, Readout };
    void request(Kind kind, std::vector<BlockKey> keys);
    void requestCatalog();
    // Something asked for has not come back yet.
    bool isBusy() const;

signals:
    void blocksRead(std::vector<BlockPtr> blocks, QHash<QString, QString> badFiles);
    void catalogRead(RecordingCatalog catalog);
    void settled();

private:
    void run();
    void post(std::function<void()> deliver);

    const QString folder_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<BlockKey> waiting_[2];
    std::vector<BlockKey> reading_;
    bool catalogWanted_ = false;
    bool stop_ = false;
    int inFlight_ = 0; // results posted but not yet delivered
    bool working_ = false;
    std::thread thread_;
};
