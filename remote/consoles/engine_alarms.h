#pragma once
#include <QPointer>

#include "alarms/alarm_engine.h"
#include "remote/bench_control.h"

// The alarm engine as the remote interfaces see it: its open alarms, each
// "SUPPLY RULE" ("slot-03 overvoltage"), acknowledged by that text (or all
// at once) in the name of "remote". The GUI and the bench service both hand
// it to their bench. Once the engine is gone there are no alarms.
class EngineAlarms : public AlarmSource {
public:
    explicit EngineAlarms(AlarmEngine& engine) : engine_(&engine) {}

    QStringList activeAlarms() const override;
    QList<AlarmDetail> openAlarms() const override;
    int acknowledge(const QString& alarm) override;
    int acknowledgeAs(const QString& alarm, const QString& by) override;
    int shelve(const QString& alarm, int seconds, const QString& by) override;

    // The text an alarm goes by.
    static QString Text(const Alarm& alarm) { return alarm.supply + QLatin1Char(' ') + alarm.rule.name; }

private:
    QPointer<AlarmEngine> engine_;
};
