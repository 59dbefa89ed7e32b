#pragma once
#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "history/model/day_file_set.h"
#include "history/model/value_extremes.h"

// What the history reads is kept in blocks: one supply's readings (tier 0)
// or tier windows of one tier over a fixed stretch of time, or the events of
// every supply (EventsTier). A pan reads only the blocks it adds.
constexpr int EventsTier = -1;
// Windows the history makes from the hour windows it read: a year's chart
// adds up a sixth of the windows.
constexpr int CoarseTierSeconds = 6 * 3600;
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

// A block's figures in one, so a span over many whole blocks adds them up
// block by block instead of reading by reading.
struct BlockSummary : ValueExtremes {
    qint64 n = 0, missed = 0;
    double mvSum = 0, maSum = 0, uwSum = 0;
    bool powerFromTiers = false;    // windows whose voltage and current both moved
    qint64 first = 0, last = 0;     // readings' times
    qint64 medianInterval = 0;      // between answered readings next to each other
};

struct Block {
    BlockKey key;
    BlockSummary summary;
    std::vector<DayFileSet::Raw> raw;        // tier 0, by time
    std::vector<TierWindow> windows;         // tiers, by start, one per start
    // The hour windows merged by CoarseTierSeconds, for views of months.
    std::vector<TierWindow> coarse;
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

namespace block_walk {
// Visits the blocks of one supply and tier that cover [from, to); absent or
// stale ones go into `needs`.
template <typename Visit>
void forEachBlock(BlockCache& cache, const QString& supply, int tier, qint64 from, qint64 to, BlockNeeds& needs,
                  Visit&& visit)
{
    if (to <= from)
        return;
    const qint64 length = BlockLengthMs(tier);
    for (qint64 start = BlockStartOf(from, tier); start < to; start += length) {
        const BlockKey key{supply, tier, start};
        bool stale = false;
        const Block* b = cache.find(key, &stale);
        if (!b || stale)
            needs.add(key, !b);
        if (b)
            visit(*b);
    }
}
} // namespace block_walk

// Walks the cached blocks of one supply and tier over [from, to) in time
// order; absent or stale blocks go into `needs`.
template <typename Visit>
void ForEachWindow(BlockCache& cache, const QString& supply, int tier, qint64 from, qint64 to, BlockNeeds& needs,
                   Visit&& visit)
{
    block_walk::forEachBlock(cache, supply, tier, from, to, needs, [&](const Block& b) {
        auto it = std::lower_bound(b.windows.begin(), b.windows.end(), from,
                                   [](const TierWindow& w, qint64 t) { return w.start < t; });
        for (; it != b.windows.end() && it->start < to; ++it)
            visit(*it);
    });
}
template <typename Visit>
void ForEachRaw(BlockCache& cache, const QString& supply, qint64 from, qint64 to, BlockNeeds& needs, Visit&& visit)
{
    block_walk::forEachBlock(cache, supply, 0, from, to, needs, [&](const Block& b) {
        auto it = std::lower_bound(b.raw.begin(), b.raw.end(), from,
                                   [](const DayFileSet::Raw& r, qint64 t) { return r.time < t; });
        for (; it != b.raw.end() && it->time < to; ++it)
            visit(*it);
    });
}
template <typename Visit>
void ForEachEvent(BlockCache& cache, qint64 from, qint64 to, BlockNeeds& needs, Visit&& visit)
{
    block_walk::forEachBlock(cache, QString(), EventsTier, from, to, needs, [&](const Block& b) {
        for (const DayFileSet::Event& e : b.events)
            if (e.time >= from && e.time < to)
                visit(e);
    });
}

// Reads what `needs` lists into the cache at once, for a file written now
// (an export, a printout): until nothing is missing, a few rounds at most.
void FillSynchronously(DayFileSet& files, BlockCache& cache, const std::function<BlockNeeds()>& compute);
