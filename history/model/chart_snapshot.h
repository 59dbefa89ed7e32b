#pragma once
#include <QSize>

#include <vector>

#include "history/model/history_chart.h"
#include "history/model/history_model.h"

// A copy of what the chart shows, read for a drawing of `size` pixels, that
// stays the same while the model moves on (a print preview draws it again
// whenever its page set-up changes).
struct ChartSnapshot {
    ChartEnvelope envelope;
    EventMarks marks;
    std::vector<QColor> colours;
    bool shown[3] = {true, true, true};
    std::optional<qint64> cursorA, cursorB;
    QSize size;

    ChartContent content() const;
};

ChartSnapshot SnapshotChart(HistoryModel& model, QSize size);
