#include "history/model/block_cache.h"

#include <QDateTime>
#include <QHashFunctions>

#include <algorithm>
#include <map>

#include "record/record_schema.h"

namespace {

constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;
// A stretch ended this long before it was read is complete: the recorder
// writes a reading within a second or two of its time.
constexpr qint64 kSettleMs = 2 * kMinuteMs;

qint64 floorTo(qint64 t, qint64 step)
{
    const qint64 q = t / step;
    return (t % step < 0 ? q - 1 : q) * step;
}

void summarize(Block& b)
{
    BlockSummary& s = b.summary;
    if (!b.raw.empty()) {
        std::vector<qint64> intervals;
        for (size_t i = 0; i < b.raw.size(); ++i) {
            const DayFileSet::Raw& r = b.raw[i];
            if (r.ma < 0) {
                ++s.missed;
                continue;
            }
            s.addValues(r.mv, r.ma);
            s.mvSum += double(r.mv);
            s.maSum += double(r.ma);
            s.uwSum += double(r.mv) * double(r.ma);
            ++s.n;
            if (i > 0 && b.raw[i - 1].ma >= 0)
                intervals.push_back(r.time - b.raw[i - 1].time);
        }
        s.first = b.raw.front().time;
        s.last = b.raw.back().time;
        if (!intervals.empty()) {
            std::nth_element(intervals.begin(), intervals.begin() + qsizetype(intervals.size() / 2), intervals.end());
            s.medianInterval = intervals[intervals.size() / 2];
        }
    }
    if (b.key.tier == LongestTierSeconds)
        for (const TierWindow& w : b.windows) {
            const qint64 start = TierWindowStart(w.start, CoarseTierSeconds);
            if (b.coarse.empty() || b.coarse.back().start != start)
                b.coarse.push_back(TierWindow{CoarseTierSeconds, start});
            MergeTierWindow(b.coarse.back(), w);
        }
    for (const TierWindow& w : b.windows) {
        s.missed += w.missed;
        if (w.n == 0)
            continue;
        s.addWindowExtremes(w);
        s.mvSum += double(w.mvSum);
        s.maSum += double(w.maSum);
        s.uwSum += double(w.mvSum) * double(w.maSum) / double(w.n);
        s.powerFromTiers = s.powerFromTiers || (w.mvMin != w.mvMax && w.maMin != w.maMax);
        s.n += w.n;
    }
}

} // namespace

qint64 BlockLengthMs(int tier)
{
    switch (tier) {
    case 0:
        return 10 * kMinuteMs;
    case 60:
        return 6 * kHourMs;
    case 600:
        return kDayMs;
    case EventsTier:
        return kDayMs;
    default:
        return 7 * kDayMs;
    }
}

qint64 BlockStartOf(qint64 timeMs, int tier)
{
    return floorTo(timeMs, BlockLengthMs(tier));
}

size_t qHash(const BlockKey& key, size_t seed)
{
    return qHashMulti(seed, key.supply, key.tier, key.start);
}

size_t Block::bytes() const
{
    size_t b = sizeof(Block) + raw.capacity() * sizeof(DayFileSet::Raw) + (windows.capacity() + coarse.capacity()) * sizeof(TierWindow);
    for (const DayFileSet::Event& e : events)
        b += sizeof(e) + size_t(e.supply.size() + e.name.size() + e.detail.size()) * 2;
    return b;
}

std::vector<BlockPtr> ReadBlocks(DayFileSet& files, const std::vector<BlockKey>& keys, qint64 nowMs)
{
    if (files.files().empty())
        files.refresh();
    // Runs of neighbouring blocks of one supply and tier: one query a file.
    std::map<std::pair<int, QString>, std::vector<qint64>> groups;
    for (const BlockKey& k : keys)
        groups[{k.tier, k.supply}].push_back(k.start);
    std::vector<BlockPtr> out;
    for (auto& [group, starts] : groups) {
        const auto& [tier, supply] = group;
        const qint64 length = BlockLengthMs(tier);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (size_t i = 0; i < starts.size();) {
            size_t j = i + 1;
            while (j < starts.size() && starts[j] == starts[j - 1] + length)
                ++j;
            const qint64 from = starts[i], to = starts[j - 1] + length;
            std::vector<std::shared_ptr<Block>> run;
            for (size_t k = i; k < j; ++k) {
                auto b = std::make_shared<Block>();
                b->key = {supply, tier, starts[k]};
                run.push_back(b);
            }
            auto blockOf = [&](qint64 t) { return run[size_t((t - from) / length)].get(); };
            bool allRead = true;
            const qint64 reach = tier > 0 ? qint64(tier) * 1000 : 0;
            for (int file : files.filesFor(from, to + reach)) {
                if (tier == 0) {
                    std::vector<DayFileSet::Raw> rows;
                    allRead = files.readRaw(file, supply, from, to, rows) && allRead;
                    for (const DayFileSet::Raw& r : rows)
                        blockOf(r.time)->raw.push_back(r);
                } else if (tier == EventsTier) {
                    std::vector<DayFileSet::Event> rows;
                    allRead = files.readEvents(file, from, to, rows) && allRead;
                    for (DayFileSet::Event& e : rows)
                        blockOf(e.time)->events.push_back(std::move(e));
                } else {
                    std::vector<TierWindow> rows;
                    allRead = files.readTiers(file, supply, tier, from, to, rows) && allRead;
                    for (const TierWindow& w : rows)
                        blockOf(w.start)->windows.push_back(w);
                }
            }
            for (const std::shared_ptr<Block>& b : run) {
                // Parts of one stretch from two files (a midnight not on the
                // hour) come together in time order; a window split between
                // them is one.
                std::stable_sort(b->raw.begin(), b->raw.end(), [](auto& x, auto& y) { return x.time < y.time; });
                std::stable_sort(b->events.begin(), b->events.end(), [](auto& x, auto& y) { return x.time < y.time; });
                std::stable_sort(b->windows.begin(), b->windows.end(), [](auto& x, auto& y) { return x.start < y.start; });
                std::vector<TierWindow> merged;
                for (const TierWindow& w : b->windows) {
                    if (!merged.empty() && merged.back().start == w.start)
                        MergeTierWindow(merged.back(), w);
                    else
                        merged.push_back(w);
                }
                b->windows = std::move(merged);
                b->raw.shrink_to_fit();
                summarize(*b);
                b->final = allRead && b->key.start + length + reach + kSettleMs < nowMs;
                out.push_back(b);
            }
            i = j;
        }
    }
    return out;
}

const Block* BlockCache::find(const BlockKey& key, bool* stale)
{
    const auto it = blocks_.find(key);
    if (it == blocks_.end())
        return nullptr;
    it->used = ++tick_;
    if (stale)
        *stale = it->stale;
    return it->block.get();
}

void BlockCache::insert(const BlockPtr& block)
{
    auto it = blocks_.find(block->key);
    if (it != blocks_.end())
        bytes_ -= it->block->bytes();
    blocks_.insert(block->key, Entry{block, ++tick_, false});
    bytes_ += block->bytes();
    evict();
}

void BlockCache::markGrowingStale()
{
    for (Entry& e : blocks_)
        if (!e.block->final)
            e.stale = true;
}

void BlockCache::clear()
{
    blocks_.clear();
    bytes_ = 0;
}

void BlockCache::evict()
{
    if (bytes_ <= budget_)
        return;
    // Oldest use first, down to three quarters of the budget.
    std::vector<std::pair<quint64, BlockKey>> byUse;
    byUse.reserve(size_t(blocks_.size()));
    for (auto it = blocks_.cbegin(); it != blocks_.cend(); ++it)
        byUse.emplace_back(it->used, it.key());
    std::sort(byUse.begin(), byUse.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [used, key] : byUse) {
        if (bytes_ <= budget_ / 4 * 3)
            break;
        const auto it = blocks_.find(key);
        bytes_ -= it->block->bytes();
        blocks_.erase(it);
    }
}

void FillSynchronously(DayFileSet& files, BlockCache& cache, const std::function<BlockNeeds()>& compute)
{
    files.refresh();
    for (int round = 0; round < 4; ++round) {
        const BlockNeeds needs = compute();
        if (needs.keys.empty())
            return;
        for (const BlockPtr& b : ReadBlocks(files, needs.keys, QDateTime::currentMSecsSinceEpoch()))
            cache.insert(b);
    }
}
