#pragma once
#include <QList>
#include <QPair>
#include <QStringList>

#include "store/sql.h"

class RecordReader;

// The alarm load of a recording, from its alarm events: how many alarms
// were raised per 10 minutes, the rules and supplies that raised most (the
// chattering ones), the time in flood (10-minute periods with more than 10
// alarms raised) and the mean time from a raise to its acknowledgement.
struct AlarmLoad {
    static constexpr qint64 PeriodMs = 10 * 60 * 1000;
    static constexpr int FloodAbove = 10;

    int raised = 0;
    int acknowledged = 0; // raises acknowledged within the range
    double meanAckSeconds = 0;
    qint64 firstPeriodMs = 0; // start of the first 10-minute period (UTC-aligned)
    QList<int> perPeriod;     // alarms raised in each period from the first on
    int floodPeriods = 0;
    QList<QPair<QString, int>> topRules;    // rule name, raises; most first, at most ten
    QList<QPair<QString, int>> topSupplies; // supply, raises

    // The report krn-record prints, one line each.
    QStringList lines() const;
};

// Reads the alarm events between `from` and `to` (inclusive ms; open ends
// are the recording's first and last alarm).
StoreResult ReadAlarmLoad(const RecordReader& reader, qint64 from, qint64 to, bool openFrom, bool openTo,
                          AlarmLoad* load);
