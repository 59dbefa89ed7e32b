#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "alarms/alarm_rule.h"

// The alarm rule file (JSON):
//   {"version": 1, "rules": [{"name": "over-v", "kind": "voltage_high", "limit": 15, ...}, ...]}
// Every field is checked: bad JSON, an unknown or repeated field, a wrong
// type, a value out of range, a field the rule's kind does not use, or two
// rules with the same supply and name refuse the whole file.
struct AlarmRulesRead {
    bool ok = false;
    QList<AlarmRule> rules;
    int line = 0;   // 1-based line of the fault when !ok
    QString reason; // what is wrong there

    // "line 4: unknown field \"limt\"" (no line for a fault of the whole file).
    QString message() const
    {
        return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(reason) : reason;
    }
};

AlarmRulesRead ReadAlarmRules(const QByteArray& json);

// The rules as a file ReadAlarmRules reads back to the same rules.
QByteArray WriteAlarmRules(const QList<AlarmRule>& rules);
