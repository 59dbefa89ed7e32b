#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "history/model/block_cache.h"
#include "history/model/span_statistics.h"

// What the readout shows: the cursors' times, each shown supply's values at
// them and, with both cursors, the deltas and the statistics between them.
struct ReadoutContent {
    std::optional<qint64> cursorA, cursorB;
    QStringList supplies;
    QHash<QString, ValueAt> atA, atB;
    QHash<QString, SpanStatistics> between;
    bool reading = false; // some of it is still being read
};

// The readout's figures from what the cache holds; what it lacks is listed.
BlockNeeds ReadoutFromBlocks(BlockCache& cache, ReadoutContent& content);

// The readout's text, one block per supply, figures in V, A, W, Ah and Wh
// (mAh and mWh below one) with three decimals.
QString FormatReadout(const ReadoutContent& content);

// A duration as "1 h 02 min 03.250 s" (leading zero parts left out).
QString DurationText(qint64 ms);
