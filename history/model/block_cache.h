#pragma once
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "history/model/day_file_set.h"

// What the history reads is kept in blocks: one supply's readings (tier 0)
// or tier windows of one tier over a fixed stretch of time, or the events of
// every supply (EventsTier). A pan reads only the blocks it adds.
constexpr int EventsTier = -1;
// The stretch one block covers: small for readings, a week for hour windows.
qint64 BlockLengthMs(int tier);
qint64 BlockStartOf(qint64 timeMs, int tier);

struct BlockKey {
    QString supply; // empty for events
    int tier = 0;
    qint64 start = 0;
    bool operator==(const BlockKey&) const = default;
};
size_t qHash(const BlockKey& key, size_t seed = 0);

struct Block {
    BlockKey key;
    std::vector<DayFileSet::Raw> raw;        // tier 0, by time
    std::vector<TierWindow> windows;         // tiers, by start, one per start
    std::vector<DayFileSet::Event> events;   // events, by time
    // Read after its stretch had ended, from files that all read: it will
    // not change; the others are read again on a refresh.
    bool final = false;
    size_t bytes() const;
};
using BlockPtr = std::shared_ptr<const Block>;

// The blocks of `keys`, read from the files; blocks of the same tier and
// supply next to each other come from one query a file.
std::vector<BlockPtr> ReadBlocks(DayFileSet& files, const std::vector<BlockKey>& keys, qint64 nowMs);

// The blocks read so far, the least recently used dropped beyond a budget.
class BlockCache {
public:
    explicit BlockCache(size_t budgetBytes = 48u << 20) : budget_(budgetBytes) {}

    // The block, or null; `stale` also when it should be read again.
    const Block* find(const BlockKey& key, bool* stale = nullptr);
    void insert(const BlockPtr& block);
    // Every block that may still change is to be read again (kept until then).
    void markGrowingStale();
    void clear();
    size_t bytes() const { return bytes_; }
    size_t count() const { return size_t(blocks_.size()); }

private:
    struct Entry {
        BlockPtr block;
        quint64 used = 0;
        bool stale = false;
    };
    void evict();
    QHash<BlockKey, Entry> blocks_;
    size_t budget_;
    size_t bytes_ = 0;
    quint64 tick_ = 0;
};

// Collects what a computation over the cache found missing.
struct BlockNeeds {
    std::vector<BlockKey> keys;
    bool missing = false; // some block is not there at all (not only stale)
    void add(const BlockKey& key, bool absent)
    {
        keys.push_back(key);
        missing = missing || absent;
    }
};

// Walks the cached blocks of one supply and tier over [from, to) in time
// order; absent or stale blocks go into `needs`.
void ForEachWindow(BlockCache& cache, const QString& supply, int tier, qint64 from, qint64 to, BlockNeeds& needs,
                   const std::function<void(const TierWindow&)>& visit);
void ForEachRaw(BlockCache& cache, const QString& supply, qint64 from, qint64 to, BlockNeeds& needs,
                const std::function<void(const DayFileSet::Raw&)>& visit);
void ForEachEvent(BlockCache& cache, qint64 from, qint64 to, BlockNeeds& needs,
                  const std::function<void(const DayFileSet::Event&)>& visit);

// Reads what `needs` lists into the cache at once, for a file written now
// (an export, a printout): until nothing is missing, a few rounds at most.
void FillSynchronously(DayFileSet& files, BlockCache& cache, const std::function<BlockNeeds()>& compute);
