#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

#include "history/model/time_span.h"
#include "history/model/value_extremes.h"
#include "history/model/block_cache.h"
#include "record/record_reader.h"

// What one pixel column of the chart shows of one supply: the readings
// with a reply (n) and without (missed) whose time falls in the column, and
// the least and greatest values among them; `covered` also when a tier
// window reaches into the column from an earlier one.
struct ColumnEnvelope : ValueExtremes {
    qint64 n = 0;
    qint64 missed = 0;

    void addReading(qint64 mv, qint64 ma)
    {
        addValues(mv, ma);
        ++n;
    }
    // A tier window's counts and extremes.
    void addWindow(const TierWindow& window)
    {
        missed += window.missed;
        addWindowExtremes(window);
        n += window.n;
    }
    bool hasValues() const { return covered; }
    // Every reading of the column went unanswered.
    bool isGap() const { return !covered && missed > 0; }
};

struct SupplyEnvelope {
    QString supply;
    std::vector<ColumnEnvelope> columns;
};

// The chart's content for one span: for each supply, one envelope per pixel
// column, read from the coarsest tier whose windows span at most two
// columns (`tierSeconds`; 0 when the readings themselves were read). Below the
// finest tier the readings are read while they are few (RawPerColumn a
// column and supply at most); beyond that the finest tier's windows cover
// the columns they span, so the rows read stay bounded at every zoom.
struct ChartEnvelope {
    TimeSpan span;
    int columns = 0;
    int tierSeconds = 0;
    std::vector<SupplyEnvelope> supplies;
    qint64 rowsRead = 0;
};

// The tier to read for columns of this many milliseconds: the coarsest
// whose window is no wider than WindowColumns columns (a window's extremes
// cover each column it reaches into), 0 (the readings) below the finest.
constexpr int WindowColumns = 2;
int TierForColumn(double msPerColumn);
constexpr int RawPerColumn = 4;

// The column a time falls in (may be outside 0..columns-1).
int ColumnOf(qint64 timeMs, const TimeSpan& span, int columns);
// The time at the left edge of a column.
qint64 ColumnStart(int column, const TimeSpan& span, int columns);

// The envelopes of the supplies over the span in `columns` columns, from
// what the cache holds; what it lacks is listed to be read. The rows used
// never exceed a few per column whatever the span: at most the ratio
// between two tiers (or, below the finest tier, its readings).
BlockNeeds EnvelopeFromBlocks(BlockCache& cache, const QStringList& supplies, TimeSpan span, int columns,
                              ChartEnvelope& out);
// The same read at once from the folder's files (files that cannot be read
// are skipped and named in the result).
StoreResult ReadEnvelope(const QString& folder, const QStringList& supplies, TimeSpan span, int columns,
                         ChartEnvelope& out);
