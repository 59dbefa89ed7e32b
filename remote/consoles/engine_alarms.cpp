#include "remote/consoles/engine_alarms.h"

#include "common/bench_events.h"

QStringList EngineAlarms::activeAlarms() const
{
    QStringList out;
    if (engine_)
        for (const Alarm& a : engine_->alarms())
            if (a.state != AlarmState::Cleared)
                out << Text(a);
    return out;
}

int EngineAlarms::acknowledge(const QString& alarm)
{
    if (!engine_)
        return 0;
    // The ids first: an acknowledgement may end an alarm.
    QList<int> ids;
    for (const Alarm& a : engine_->alarms())
        if (a.state == AlarmState::Active && (alarm.isEmpty() || Text(a) == alarm))
            ids << a.id;
    int n = 0;
    for (int id : ids)
        if (engine_->acknowledge(id, QStringLiteral("remote"), BenchNowMs()))
            ++n;
    return n;
}

int EngineAlarms::shelve(const QString& alarm, int seconds, const QString& by)
{
    if (!engine_)
        return 0;
    QList<int> ids;
    for (const Alarm& a : engine_->alarms())
        if (a.state != AlarmState::Cleared && Text(a) == alarm)
            ids << a.id;
    int n = 0;
    for (int id : ids)
        if (engine_->shelve(id, seconds, by, BenchNowMs()))
            ++n;
    return n;
}
