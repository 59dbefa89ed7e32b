#pragma once
#include <QList>
#include <QString>

#include "alarms/alarm_rule.h"
#include "alarms/alarm_rules_json.h"
#include "store/sql.h"

// The alarm rules kept in the store's AlarmRules table, one row a rule, in
// the order they were written. A row that is not a usable rule (edited by
// hand) is left out with a warning.
QList<AlarmRule> ReadStoredRules(Database& db, QString* error = nullptr);

// Replaces every stored rule with `rules`, all or nothing.
StoreResult ReplaceStoredRules(Database& db, const QList<AlarmRule>& rules);

// Reads a rule file and, only when every rule in it is good, makes its rules
// the stored rules. On a refusal (unreadable file, bad JSON, unknown fields,
// ...) nothing changes and the result says where and why.
AlarmRulesRead ImportRulesFile(Database& db, const QString& path);
