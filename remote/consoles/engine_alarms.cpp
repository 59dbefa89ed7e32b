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

QList<AlarmDetail> EngineAlarms::openAlarms() const
{
    QList<AlarmDetail> out;
    if (!engine_)
        return out;
    for (const Alarm* a : engine_->openBySeverity()) {
        AlarmDetail d;
        d.id = a->id;
        d.supply = a->supply;
        d.rule = a->rule.name;
        d.severity = AlarmSeverityName(a->rule.severity);
        d.sinceMs = a->raisedMs();
        d.message = QStringLiteral("%1 %2 (limit %3, was %4)")
                        .arg(a->supply, AlarmKindName(a->rule.kind), QString::number(a->rule.limit),
                             QString::number(a->raisedValue()));
        if (!a->rule.guidance.isEmpty())
            d.message += QStringLiteral(": ") + ShownText(a->rule.guidance);
        d.acknowledged = a->state == AlarmState::Acknowledged;
        d.shelvedUntilMs = engine_->shelvedUntil(*a);
        out << d;
    }
    return out;
}

int EngineAlarms::acknowledge(const QString& alarm)
{
    return acknowledgeAs(alarm, QStringLiteral("remote"));
}

int EngineAlarms::acknowledgeAs(const QString& alarm, const QString& by)
{
    if (!engine_)
        return 0;
    bool isId = false;
    const int wantedId = alarm.toInt(&isId);
    // The ids first: an acknowledgement may end an alarm.
    QList<int> ids;
    for (const Alarm& a : engine_->alarms())
        if (a.state == AlarmState::Active && (alarm.isEmpty() || Text(a) == alarm || (isId && a.id == wantedId)))
            ids << a.id;
    int n = 0;
    for (int id : ids)
        if (engine_->acknowledge(id, by, BenchNowMs()))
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
