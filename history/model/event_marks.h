#pragma once
#include <QString>
#include <QStringList>

#include <vector>

#include "history/model/time_span.h"
#include "history/model/block_cache.h"
#include "record/record_reader.h"

// What a recorded event means on the time axis.
enum class MarkKind { Output, Setpoint, Step, Program, Alarm, LinkLost, LinkFound, Other };

MarkKind KindOfEvent(const QString& name);
QString MarkKindText(MarkKind kind);

struct EventMark {
    qint64 time = 0;
    QString supply; // empty for the bench
    QString name;
    QString detail;
    MarkKind kind = MarkKind::Other;
};

// A stretch without a link to a supply: from its link_lost to the next
// link_found (or the span's end while none came).
struct LinkGap {
    QString supply;
    TimeSpan span;
};

struct EventMarks {
    std::vector<EventMark> marks;
    std::vector<LinkGap> gaps;
};

// The marks of the supplies (and of the bench) in the span, and their link
// gaps that reach into it (a gap may have begun up to a day before it), from
// what the cache holds. Spans longer than MarksUpToMs show none: a year's
// marks would be one smear.
constexpr qint64 MarksUpToMs = 32LL * 24 * 3600 * 1000;
BlockNeeds MarksFromBlocks(BlockCache& cache, const QStringList& supplies, TimeSpan span, EventMarks& out);

// A mark's hover text: time, supply, event and detail.
QString MarkDetailText(const EventMark& mark);
