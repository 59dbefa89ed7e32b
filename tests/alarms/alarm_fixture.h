#pragma once
// An alarm engine for a console under test, with the bench events it
// reports, and the questions the tests ask of it.
#include <QDir>
#include <QFile>
#include <QStringList>

#include "alarms/alarm_engine.h"
#include "common/bench_events.h"

struct AlarmBench {
    BenchEvents hub;
    AlarmEngine engine;
    QList<SupplyEvent> events;

    explicit AlarmBench(const QList<AlarmRule>& rules)
    {
        engine.setEvents(&hub);
        engine.setRules(rules);
        QObject::connect(&hub, &BenchEvents::eventHappened, &hub, [this](const SupplyEvent& e) { events.append(e); });
    }

    // "supply name" of every event, in order (only those of `names` when given).
    QStringList eventNames(const QStringList& names = {}) const
    {
        QStringList out;
        for (const SupplyEvent& e : events)
            if (names.isEmpty() || names.contains(e.name))
                out << e.supply + QLatin1Char(' ') + e.name;
        return out;
    }

    // The first event of this name (the consoles report their own events
    // to the hub as well); nullptr when there is none.
    const SupplyEvent* firstEvent(const QString& name) const
    {
        for (const SupplyEvent& e : events)
            if (e.name == name)
                return &e;
        return nullptr;
    }

    const Alarm* last() const { return engine.alarms().empty() ? nullptr : &engine.alarms().back(); }
};

inline AlarmRule MakeRule(const QString& name, AlarmKind kind, double limit, int debounce = 1,
                          AlarmAction action = AlarmAction::Notify, bool latching = false)
{
    AlarmRule r;
    r.name = name;
    r.kind = kind;
    r.limit = limit;
    r.debounce = debounce;
    r.action = action;
    r.latching = latching;
    return r;
}

// Writes a file into `folder`; its path, or empty when it could not be written.
inline QString WriteTestFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile f(QDir(folder).filePath(name));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? f.fileName() : QString();
}
