#include "service/bench_alarms.h"

#include "alarms/alarm_rules_store.h"
#include "store/store.h"

namespace {
QString Value(double v)
{
    return QString::number(v, 'g', 6);
}
} // namespace

BenchAlarms::BenchAlarms(Store& store, BenchEvents& events, const std::shared_ptr<MultiSession>& session,
                         QObject* parent)
    : BenchAlarms(store, events, parent)
{
    feed_ = std::make_unique<MultiAlarmFeed>(session, engine_, nullptr);
}

BenchAlarms::BenchAlarms(Store& store, BenchEvents& events, QObject* parent)
    : QObject(parent), store_(store), remote_(engine_)
{
    engine_.setEvents(&events);
    connect(&engine_, &AlarmEngine::alarmChanged, this, &BenchAlarms::logTransitions);
    connect(&engine_, &AlarmEngine::outputOffReported, this, [this](int supply, bool done, const QString& detail) {
        const QByteArray name = engine_.supplyName(supply).toLocal8Bit();
        if (done)
            qInfo("%s: safety switch-off confirmed (%s)", name.constData(), qPrintable(detail));
        else
            qCritical("%s: safety switch-off not confirmed, sent again when it answers (%s)", name.constData(),
                      qPrintable(detail));
    });
    readRules();
}

void BenchAlarms::readRules()
{
    QString error;
    const QList<AlarmRule> rules = ReadStoredRules(store_.db(), &error);
    if (!error.isEmpty()) {
        // The rules in force stay: a store that cannot be read now says
        // nothing about what the operator meant.
        qWarning("alarms: the rules could not be read: %s", qPrintable(error));
        return;
    }
    engine_.setRules(rules);
    int enabled = 0;
    for (const AlarmRule& r : rules)
        enabled += r.enabled ? 1 : 0;
    qInfo("alarms: %d rules (%d enabled)", int(rules.size()), enabled);
}

void BenchAlarms::logTransitions(int id)
{
    const Alarm* a = engine_.alarm(id);
    if (!a)
        return;
    qsizetype& logged = logged_[id];
    const QByteArray what = QStringLiteral("%1: alarm %2 (%3)")
                                .arg(a->supply, a->rule.name, AlarmKindName(a->rule.kind))
                                .toLocal8Bit();
    for (; logged < a->transitions.size(); ++logged) {
        const AlarmTransition& t = a->transitions[logged];
        switch (t.state) {
        case AlarmState::Active: {
            const QByteArray more = QStringLiteral("value %1, severity %2, action %3")
                                        .arg(Value(t.value), AlarmSeverityName(a->rule.severity),
                                             AlarmActionName(a->rule.action))
                                        .toLocal8Bit();
            if (a->rule.severity == AlarmSeverity::Critical)
                qCritical("%s raised: %s", what.constData(), more.constData());
            else if (a->rule.severity == AlarmSeverity::Warning)
                qWarning("%s raised: %s", what.constData(), more.constData());
            else
                qInfo("%s raised: %s", what.constData(), more.constData());
            break;
        }
        case AlarmState::Acknowledged:
            qInfo("%s acknowledged by %s", what.constData(), qPrintable(t.by));
            break;
        case AlarmState::Cleared:
            qInfo("%s cleared: value %s", what.constData(), qPrintable(Value(t.value)));
            break;
        }
    }
    if (a->state == AlarmState::Cleared)
        logged_.remove(id);
}
