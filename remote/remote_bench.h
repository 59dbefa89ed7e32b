#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>

#include <memory>

#include "remote/bench_control.h"

// The bench the remote interfaces work on: the consoles that are open (each
// through its ConsoleControl), the latest reading of every supply as the
// consoles report them to the bench events, and the alarms once an alarm
// engine is attached. Every remote action it passes on is reported as a
// bench event "remote", so the recording shows who changed what.
class RemoteBench : public QObject, public BenchControl {
    Q_OBJECT
public:
    explicit RemoteBench(BenchEvents* events, QObject* parent = nullptr);

    // A console opened: its supplies join the bench until detach().
    void attach(std::shared_ptr<ConsoleControl> console);
    void detach(const ConsoleControl* console);
    // Null detaches. The source must outlive its attachment.
    void setAlarmSource(AlarmSource* alarms) { alarms_ = alarms; }
    // Null detaches. The programs must outlive their attachment.
    void setPrograms(BenchPrograms* programs) { programs_ = programs; }
    BenchPrograms* programs() const override { return programs_; }

    QStringList supplies() const override;
    std::optional<SupplySnapshot> snapshot(const QString& supply) const override;
    std::optional<SupplyReading> latestReading(const QString& supply) const override;
    QCoro::Task<ActionResult> setSetpoint(QString supply, Setpoint which, double value, QString via) override;
    QCoro::Task<ActionResult> setOutput(QString supply, bool on, QString via) override;
    QCoro::Task<ActionResult> allOutputsOff(QString via) override;
    QStringList activeAlarms() const override;
    QList<AlarmDetail> openAlarms() const override;
    int acknowledgeAlarms(const QString& alarm, const QString& via) override;
    int acknowledgeAlarmsAs(const QString& alarm, const QString& via, const QString& by) override;
    std::optional<quint64> readingGeneration() const override { return generation_; }
    quint64 linkLosses() const override { return linkLosses_; }
    int shelveAlarm(const QString& alarm, int seconds, const QString& via) override;

    BenchEvents* events() const { return events_; }

private:
    std::shared_ptr<ConsoleControl> consoleFor(const QString& supply) const;
    void report(const QString& supply, const QString& detail);

    QPointer<BenchEvents> events_;
    QList<std::shared_ptr<ConsoleControl>> consoles_;
    QHash<QString, SupplyReading> latest_;
    AlarmSource* alarms_ = nullptr;
    quint64 generation_ = 0;
    quint64 linkLosses_ = 0;
    BenchPrograms* programs_ = nullptr;
};
