#include "history/model/history_reader.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace {
// Blocks read before the results go to the window: it fills in as they come.
constexpr size_t kChunk = 48;
} // namespace

HistoryReader::HistoryReader(QString folder, QObject* parent) : QObject(parent), folder_(std::move(folder))
{
    thread_ = std::thread([this] { run(); });
}

HistoryReader::~HistoryReader()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HistoryReader::request(Kind kind, std::vector<BlockKey> keys)
{
    {
        std::lock_guard lock(mutex_);
        std::deque<BlockKey>& q = waiting_[int(kind)];
        q.clear();
        QSet<BlockKey> seen(reading_.begin(), reading_.end());
        for (BlockKey& k : keys) {
            if (seen.contains(k))
                continue;
            seen.insert(k);
            q.push_back(std::move(k));
        }
    }
    wake_.notify_all();
}

void HistoryReader::requestCatalog()
{
    {
        std::lock_guard lock(mutex_);
        catalogWanted_ = true;
    }
    wake_.notify_all();
}

bool HistoryReader::isBusy() const
{
    std::lock_guard lock(mutex_);
    return working_ || catalogWanted_ || inFlight_ > 0 || !waiting_[0].empty() || !waiting_[1].empty();
}

void HistoryReader::post(std::function<void()> deliver)
{
    {
        std::lock_guard lock(mutex_);
        ++inFlight_;
    }
    // Delivered on the window's thread; dropped if this object is gone.
    QMetaObject::invokeMethod(
        this,
        [this, deliver = std::move(deliver)] {
            {
                std::lock_guard lock(mutex_);
                --inFlight_;
            }
            deliver();
            if (!isBusy())
                emit settled();
        },
        Qt::QueuedConnection);
}

void HistoryReader::run()
{
    DayFileSet files(folder_);
    bool listed = false;
    for (;;) {
        bool catalog = false;
        std::vector<BlockKey> chunk;
        {
            std::unique_lock lock(mutex_);
            working_ = false;
            wake_.wait(lock, [&] { return stop_ || catalogWanted_ || !waiting_[0].empty() || !waiting_[1].empty(); });
            if (stop_)
                return;
            working_ = true;
            if (catalogWanted_ || !listed) {
                catalog = catalogWanted_;
                catalogWanted_ = false;
            }
            if (!catalog && listed) {
                // The readout's few blocks go before the chart's.
                std::deque<BlockKey>& q = waiting_[1].empty() ? waiting_[0] : waiting_[1];
                while (!q.empty() && chunk.size() < kChunk) {
                    chunk.push_back(std::move(q.front()));
                    q.pop_front();
                }
                reading_ = chunk;
            }
        }
        if (catalog || !listed) {
            files.refresh();
            listed = true;
            RecordingCatalog c;
            c.supplies = files.supplyNames();
            c.recorded = files.recorded();
            c.badFiles = files.errors();
            c.files = int(files.files().size());
            c.generation = files.generation();
            post([this, c] { emit catalogRead(c); });
            continue;
        }
        std::vector<BlockPtr> blocks = ReadBlocks(files, chunk, QDateTime::currentMSecsSinceEpoch());
        QHash<QString, QString> bad = files.errors();
        {
            std::lock_guard lock(mutex_);
            reading_.clear();
        }
        post([this, blocks = std::move(blocks), bad] { emit blocksRead(blocks, bad); });
    }
}
