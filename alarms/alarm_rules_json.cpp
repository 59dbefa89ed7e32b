#include "alarms/alarm_rules_json.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

#include "common/json_lines.h"

namespace {

struct Fault {
    QString path;
    QString reason;
};

QString TypeName(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("true/false");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("text");
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

// Reads one rule object; the first fault found, or nothing.
std::optional<Fault> ReadRule(const QJsonObject& o, const QString& path, AlarmRule& rule)
{
    static const QStringList known = {"name",     "kind",     "supply",   "limit",    "percent",
                                      "of",       "for_s",    "debounce", "latching", "severity",
                                      "action",   "enabled",  "deadband", "clear_debounce", "guidance"};
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!known.contains(it.key()))
            return Fault{path + QLatin1Char('.') + it.key(), QStringLiteral("unknown field \"%1\"").arg(it.key())};

    const auto field = [&](const char* key) { return path + QLatin1Char('.') + QLatin1String(key); };
    const auto wrongType = [&](const char* key, const char* wanted) {
        return Fault{field(key), QStringLiteral("\"%1\" must be %2, not %3")
                                     .arg(QLatin1String(key), QLatin1String(wanted), TypeName(o.value(QLatin1String(key))))};
    };
    const auto text = [&](const char* key, QString* out) -> std::optional<Fault> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString())
            return wrongType(key, "text");
        *out = v.toString();
        return std::nullopt;
    };
    const auto number = [&](const char* key, double* out) -> std::optional<Fault> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isDouble())
            return wrongType(key, "a number");
        *out = v.toDouble();
        return std::nullopt;
    };
    const auto flag = [&](const char* key, bool* out) -> std::optional<Fault> {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isBool())
            return wrongType(key, "true or false");
        *out = v.toBool();
        return std::nullopt;
    };
    const auto has = [&](const char* key) { return o.contains(QLatin1String(key)); };

    for (const char* key : {"name", "kind"})
        if (!has(key))
            return Fault{path, QStringLiteral("the rule has no \"%1\"").arg(QLatin1String(key))};
    QString s;
    if (auto f = text("name", &rule.name))
        return f;
    if (auto f = text("kind", &s))
        return f;
    const auto kind = AlarmKindFromName(s);
    if (!kind)
        return Fault{field("kind"), QStringLiteral("unknown kind \"%1\"").arg(s)};
    rule.kind = *kind;

    // A field the kind does not use is a mistake in the file, not a default.
    if (KindHasLimit(rule.kind) && !has("limit"))
        return Fault{path, QStringLiteral("a %1 rule needs \"limit\"").arg(s)};
    if (!KindHasLimit(rule.kind) && has("limit"))
        return Fault{field("limit"), QStringLiteral("a %1 rule has no \"limit\"").arg(s)};
    if (!KindHasLimit(rule.kind) && has("deadband"))
        return Fault{field("deadband"), QStringLiteral("a %1 rule has no \"deadband\"").arg(s)};
    if (!KindHasDuration(rule.kind) && has("for_s"))
        return Fault{field("for_s"), QStringLiteral("a %1 rule has no \"for_s\"").arg(s)};
    for (const char* key : {"percent", "of"})
        if (!KindIsDeviation(rule.kind) && has(key))
            return Fault{field(key), QStringLiteral("only a deviation rule has \"%1\"").arg(QLatin1String(key))};

    if (has("supply"))
        if (auto f = text("supply", &rule.supply))
            return f;
    if (has("limit"))
        if (auto f = number("limit", &rule.limit))
            return f;
    if (has("percent"))
        if (auto f = flag("percent", &rule.percent))
            return f;
    if (has("of")) {
        if (auto f = text("of", &s))
            return f;
        const auto of = DeviationOfFromName(s);
        if (!of)
            return Fault{field("of"), QStringLiteral("\"of\" is \"voltage\" or \"current\", not \"%1\"").arg(s)};
        rule.of = *of;
    }
    if (has("for_s"))
        if (auto f = number("for_s", &rule.forSeconds))
            return f;
    // A count of readings: a whole number from 1 to MaxRuleDebounce.
    const auto count = [&](const char* key, int* out) -> std::optional<Fault> {
        double d = 0;
        if (auto f = number(key, &d))
            return f;
        if (d != std::floor(d) || d < 1 || d > MaxRuleDebounce)
            return Fault{field(key), QStringLiteral("%1 must be a whole number from 1 to %2")
                                         .arg(QLatin1String(key))
                                         .arg(MaxRuleDebounce)};
        *out = int(d);
        return std::nullopt;
    };
    if (has("debounce"))
        if (auto f = count("debounce", &rule.debounce))
            return f;
    if (has("deadband")) {
        if (auto f = number("deadband", &rule.deadband))
            return f;
        if (rule.deadband < 0)
            return Fault{field("deadband"), QStringLiteral("deadband must be a number from 0 to %1").arg(MaxRuleLimit)};
    }
    if (has("clear_debounce"))
        if (auto f = count("clear_debounce", &rule.clearDebounce))
            return f;
    if (has("guidance"))
        if (auto f = text("guidance", &rule.guidance))
            return f;
    if (has("latching"))
        if (auto f = flag("latching", &rule.latching))
            return f;
    if (has("enabled"))
        if (auto f = flag("enabled", &rule.enabled))
            return f;
    if (has("severity")) {
        if (auto f = text("severity", &s))
            return f;
        const auto severity = AlarmSeverityFromName(s);
        if (!severity)
            return Fault{field("severity"),
                         QStringLiteral("severity is \"info\", \"warning\" or \"critical\", not \"%1\"").arg(s)};
        rule.severity = *severity;
    }
    if (has("action")) {
        if (auto f = text("action", &s))
            return f;
        const auto action = AlarmActionFromName(s);
        if (!action)
            return Fault{field("action"),
                         QStringLiteral("action is \"notify\", \"output_off\" or \"all_outputs_off\", not \"%1\"")
                             .arg(s)};
        rule.action = *action;
    }
    if (const QString problem = RuleProblem(rule); !problem.isEmpty()) {
        // Point at the field the problem names when there is one.
        for (const char* key : {"name", "supply", "limit", "for_s", "clear_debounce", "debounce", "deadband", "guidance"})
            if (problem.contains(QLatin1String(key)) && has(key))
                return Fault{field(key), problem};
        return Fault{path, problem};
    }
    return std::nullopt;
}

AlarmRulesRead Refused(int line, const QString& reason)
{
    AlarmRulesRead r;
    r.line = line;
    r.reason = reason;
    return r;
}

} // namespace

AlarmRulesRead ReadAlarmRules(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        const int line = int(json.left(error.offset).count('\n')) + 1;
        return Refused(line, QStringLiteral("not JSON: %1").arg(error.errorString()));
    }
    const JsonLines lines(json);
    if (const QString repeated = lines.repeatedPath(); !repeated.isEmpty())
        return Refused(lines.repeatedLine(), QStringLiteral("field \"%1\" appears twice")
                                                 .arg(repeated.mid(repeated.lastIndexOf(QLatin1Char('.')) + 1)));
    if (!doc.isObject())
        return Refused(1, QStringLiteral("the file must be one JSON object"));
    const QJsonObject top = doc.object();
    for (auto it = top.begin(); it != top.end(); ++it)
        if (it.key() != QLatin1String("version") && it.key() != QLatin1String("rules"))
            return Refused(lines.line(it.key()), QStringLiteral("unknown field \"%1\"").arg(it.key()));
    if (!top.contains(QLatin1String("version")) || top.value(QLatin1String("version")) != QJsonValue(1))
        return Refused(lines.line(QStringLiteral("version")), QStringLiteral("\"version\" must be 1"));
    const QJsonValue list = top.value(QLatin1String("rules"));
    if (!list.isArray())
        return Refused(lines.line(QStringLiteral("rules")), QStringLiteral("\"rules\" must be a list of rules"));

    AlarmRulesRead read;
    const QJsonArray rules = list.toArray();
    // Supply and name of every rule so far: a repeat is found without comparing
    // every rule with every rule.
    QSet<QPair<QString, QString>> seen;
    for (int i = 0; i < rules.size(); ++i) {
        const QString path = QStringLiteral("rules[%1]").arg(i);
        if (!rules[i].isObject())
            return Refused(lines.line(path), QStringLiteral("a rule must be an object"));
        AlarmRule rule;
        if (const auto fault = ReadRule(rules[i].toObject(), path, rule))
            return Refused(lines.line(fault->path), fault->reason);
        if (seen.contains({rule.supply, rule.name}))
                return Refused(lines.line(path), QStringLiteral("a second rule \"%1\" for supply \"%2\"")
                                                     .arg(rule.name, rule.supply));
        seen.insert({rule.supply, rule.name});
        read.rules.append(rule);
    }
    read.ok = true;
    return read;
}

QByteArray WriteAlarmRules(const QList<AlarmRule>& rules)
{
    // Written by hand so that every rule reads in the same order: name and
    // kind first, one field a line.
    const auto json = [](const QJsonValue& v) {
        const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
        return a.mid(1, a.size() - 2);
    };
    QByteArray out = "{\n  \"version\": 1,\n  \"rules\": [";
    for (qsizetype i = 0; i < rules.size(); ++i) {
        const AlarmRule& r = rules[i];
        QList<QPair<const char*, QJsonValue>> fields{{"name", r.name}, {"kind", AlarmKindName(r.kind)},
                                                    {"supply", r.supply}};
        if (KindHasLimit(r.kind))
            fields.append({"limit", r.limit});
        if (KindIsDeviation(r.kind)) {
            fields.append({"percent", r.percent});
            fields.append({"of", DeviationOfName(r.of)});
        }
        if (KindHasDuration(r.kind))
            fields.append({"for_s", r.forSeconds});
        fields.append({"debounce", r.debounce});
        // Written only when set: a file without them reads the same.
        if (KindHasLimit(r.kind) && r.deadband >= 0)
            fields.append({"deadband", r.deadband});
        if (r.clearDebounce != 1)
            fields.append({"clear_debounce", r.clearDebounce});
        if (!r.guidance.isEmpty())
            fields.append({"guidance", r.guidance});
        fields.append({"latching", r.latching});
        fields.append({"severity", AlarmSeverityName(r.severity)});
        fields.append({"action", AlarmActionName(r.action)});
        fields.append({"enabled", r.enabled});
        out += i == 0 ? "\n    {" : ",\n    {";
        for (qsizetype k = 0; k < fields.size(); ++k)
            out += (k == 0 ? "\n      \"" : ",\n      \"") + QByteArray(fields[k].first) + "\": " + json(fields[k].second);
        out += "\n    }";
    }
    out += rules.isEmpty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
