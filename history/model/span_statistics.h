#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "history/model/time_span.h"
#include "history/model/value_extremes.h"
#include "record/record_reader.h"

// One supply's readings between two cursors. Each reading stands for one
// sampling period of its supply (the median interval between its readings
// there), so a charge is the sum of the currents times the period; readings
// without a reply are left out of every figure and counted as a gap of
// their periods.
struct SpanStatistics : ValueExtremes {
    qint64 n = 0;
    qint64 missed = 0;
    double mvSum = 0, maSum = 0, uwSum = 0;
    qint64 periodMs = 0;
    // Some of the power figures come from tier windows (averages and extremes
    // of voltage and current), not from the readings' own products.
    bool powerFromTiers = false;

    double avgV() const { return n ? mvSum / double(n) / 1e3 : 0; }
    double avgA() const { return n ? maSum / double(n) / 1e3 : 0; }
    double avgW() const { return n ? uwSum / double(n) / 1e6 : 0; }
    double ampHours() const { return maSum / 1e3 * double(periodMs) / 3.6e6; }
    double wattHours() const { return uwSum / 1e6 * double(periodMs) / 3.6e6; }
    qint64 gapMs() const { return missed * periodMs; }

    void addReading(qint64 mv, qint64 ma);
    void addWindow(const TierWindow& window);
};

// The statistics of each named supply over the span. Whole tier windows
// cover its inside, coarsest first, and the readings themselves only the
// ends finer than the finest tier, so the cost hardly grows with the span.
StoreResult ReadSpanStatistics(const RecordReader& reader, const QStringList& supplies, TimeSpan span,
                               QHash<QString, SpanStatistics>& out);

// One supply's value at a time: its last reading at or before it (looked
// for up to a minute back).
struct ValueAt {
    qint64 time = 0;
    bool ok = false;
    qint64 mv = 0, ma = 0;
};
StoreResult ReadValuesAt(const RecordReader& reader, const QStringList& supplies, qint64 timeMs,
                         QHash<QString, ValueAt>& out);

// The pieces a span splits into: whole windows of a tier (tierSeconds > 0),
// or raw readings (0), together covering the span exactly.
struct SpanPiece {
    int tierSeconds = 0;
    TimeSpan span;
};
std::vector<SpanPiece> SplitSpan(TimeSpan span);
