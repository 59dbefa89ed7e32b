#include "remote/remote_bench.h"

RemoteBench::RemoteBench(BenchEvents* events, QObject* parent)
    : QObject(parent), events_(events)
{
    if (events)
        connect(events, &BenchEvents::readingTaken, this, [this](const SupplyReading& reading) {
            auto it = latest_.find(reading.supply);
            if (it != latest_.end() && it->ok && !reading.ok)
                ++linkLosses_;
            if (it != latest_.end())
                *it = reading;
            else
                latest_.insert(reading.supply, reading);
            ++generation_;
        });
}

void RemoteBench::attach(std::shared_ptr<ConsoleControl> console)
{
    if (console && !consoles_.contains(console)) {
        consoles_.append(std::move(console));
        ++generation_;
    }
}

void RemoteBench::detach(const ConsoleControl* console)
{
    for (qsizetype i = 0; i < consoles_.size(); ++i) {
        if (consoles_[i].get() != console)
            continue;
        // Its supplies' readings go with it: a console opened later starts afresh.
        for (const QString& name : consoles_[i]->supplies())
            latest_.remove(name);
        consoles_.removeAt(i);
        ++generation_;
        return;
    }
}

std::shared_ptr<ConsoleControl> RemoteBench::consoleFor(const QString& supply) const
{
    for (const auto& console : consoles_)
        if (console->polls(supply))
            return console;
    return nullptr;
}

QStringList RemoteBench::supplies() const
{
    QStringList names;
    for (const auto& console : consoles_)
        names += console->supplies();
    return names;
}

std::optional<SupplySnapshot> RemoteBench::snapshot(const QString& supply) const
{
    const std::shared_ptr<ConsoleControl> console = consoleFor(supply);
    if (!console)
        return std::nullopt;
    std::optional<SupplySnapshot> s = console->snapshot(supply);
    if (!s)
        return s;
    s->link = LinkState::Down;
    if (s->identified) {
        const auto it = latest_.constFind(supply);
        s->link = it != latest_.constEnd() && !it->ok ? LinkState::Lost : LinkState::Up;
    }
    return s;
}

std::optional<SupplyReading> RemoteBench::latestReading(const QString& supply) const
{
    if (!consoleFor(supply))
        return std::nullopt;
    const auto it = latest_.constFind(supply);
    if (it == latest_.constEnd())
        return std::nullopt;
    return *it;
}

void RemoteBench::report(const QString& supply, const QString& detail)
{
    if (events_)
        events_->reportEvent(supply, QStringLiteral("remote"), detail);
}

QCoro::Task<ActionResult> RemoteBench::setSetpoint(QString supply, Setpoint which, double value, QString via)
{
    std::shared_ptr<ConsoleControl> console = consoleFor(supply);
    if (!console)
        co_return ActionResult{ScpiFault{ScpiError::HardwareMissing, QStringLiteral("not polled")}};
    const ActionResult result = co_await console->setSetpoint(supply, which, value);
    if (result.applied)
        report(supply, QStringLiteral("via=%1 %2=%3")
                           .arg(via, which == Setpoint::Voltage ? QStringLiteral("voltage") : QStringLiteral("current"),
                                QString::number(result.value)));
    co_return result;
}

QCoro::Task<ActionResult> RemoteBench::setOutput(QString supply, bool on, QString via)
{
    std::shared_ptr<ConsoleControl> console = consoleFor(supply);
    if (!console)
        co_return ActionResult{ScpiFault{ScpiError::HardwareMissing, QStringLiteral("not polled")}};
    const ActionResult result = co_await console->setOutput(supply, on);
    if (result.applied)
        report(supply, QStringLiteral("via=%1 output=%2").arg(via, on ? QStringLiteral("on") : QStringLiteral("off")));
    co_return result;
}

QCoro::Task<ActionResult> RemoteBench::allOutputsOff(QString via)
{
    // The consoles are held for the whole sequence: one may close meanwhile.
    const QList<std::shared_ptr<ConsoleControl>> consoles = consoles_;
    ActionResult all{{}, true, kUnknownValue};
    QStringList missed;
    for (const auto& console : consoles) {
        const ActionResult r = co_await console->allOutputsOff();
        if (r.fault)
            missed.append(r.fault.detail);
    }
    if (!missed.isEmpty())
        all.fault = ScpiFault{ScpiError::HardwareError, missed.join(QStringLiteral("; "))};
    report(QString(), QStringLiteral("via=%1 all_outputs=off").arg(via));
    co_return all;
}

QStringList RemoteBench::activeAlarms() const
{
    return alarms_ ? alarms_->activeAlarms() : QStringList();
}

int RemoteBench::shelveAlarm(const QString& alarm, int seconds, const QString& via)
{
    // The engine records the shelving itself, with `via` for who.
    return alarms_ ? alarms_->shelve(alarm, seconds, via) : 0;
}

QList<AlarmDetail> RemoteBench::openAlarms() const
{
    return alarms_ ? alarms_->openAlarms() : QList<AlarmDetail>();
}

int RemoteBench::acknowledgeAlarms(const QString& alarm, const QString& via)
{
    if (!alarms_)
        return 0;
    const int n = alarms_->acknowledge(alarm);
    if (n > 0)
        report(QString(), QStringLiteral("via=%1 alarms_acknowledged=%2").arg(via).arg(n));
    return n;
}

int RemoteBench::acknowledgeAlarmsAs(const QString& alarm, const QString& via, const QString& by)
{
    if (!alarms_)
        return 0;
    const int n = alarms_->acknowledgeAs(alarm, by);
    if (n > 0)
        report(QString(), QStringLiteral("via=%1 alarms_acknowledged=%2").arg(via).arg(n));
    return n;
}

QList<AlarmDetail> AlarmSource::openAlarms() const
{
    // A source that knows only the lines: "SUPPLY RULE".
    QList<AlarmDetail> out;
    for (const QString& line : activeAlarms()) {
        AlarmDetail d;
        d.supply = line.section(QLatin1Char(' '), 0, 0);
        d.rule = line.section(QLatin1Char(' '), 1);
        d.message = line;
        out << d;
    }
    return out;
}
