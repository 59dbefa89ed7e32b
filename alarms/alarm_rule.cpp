#include "alarms/alarm_rule.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <utility>

namespace {

template <typename E, size_t N>
std::optional<E> FromName(const std::pair<E, const char*> (&names)[N], const QString& name)
{
    for (const auto& [value, text] : names)
        if (name == QLatin1String(text))
            return value;
    return std::nullopt;
}

template <typename E, size_t N>
QString ToName(const std::pair<E, const char*> (&names)[N], E value)
{
    for (const auto& [v, text] : names)
        if (v == value)
            return QLatin1String(text);
    return QString();
}

const std::pair<AlarmKind, const char*> kKinds[] = {
    {AlarmKind::VoltageHigh, "voltage_high"}, {AlarmKind::VoltageLow, "voltage_low"},
    {AlarmKind::CurrentHigh, "current_high"}, {AlarmKind::CurrentLow, "current_low"},
    {AlarmKind::PowerHigh, "power_high"},     {AlarmKind::Deviation, "deviation"},
    {AlarmKind::LinkLost, "link_lost"},       {AlarmKind::OutputFoundOff, "output_found_off"},
};
const std::pair<AlarmSeverity, const char*> kSeverities[] = {
    {AlarmSeverity::Info, "info"}, {AlarmSeverity::Warning, "warning"}, {AlarmSeverity::Critical, "critical"}};
const std::pair<AlarmAction, const char*> kActions[] = {
    {AlarmAction::Notify, "notify"}, {AlarmAction::OutputOff, "output_off"},
    {AlarmAction::AllOutputsOff, "all_outputs_off"}};
const std::pair<DeviationOf, const char*> kOf[] = {{DeviationOf::Voltage, "voltage"}, {DeviationOf::Current, "current"}};

} // namespace

QString ShownText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString AlarmKindName(AlarmKind kind) { return ToName(kKinds, kind); }
std::optional<AlarmKind> AlarmKindFromName(const QString& name) { return FromName(kKinds, name); }
QString AlarmSeverityName(AlarmSeverity severity) { return ToName(kSeverities, severity); }
std::optional<AlarmSeverity> AlarmSeverityFromName(const QString& name) { return FromName(kSeverities, name); }
QString AlarmActionName(AlarmAction action) { return ToName(kActions, action); }
std::optional<AlarmAction> AlarmActionFromName(const QString& name) { return FromName(kActions, name); }
QString DeviationOfName(DeviationOf of) { return ToName(kOf, of); }
std::optional<DeviationOf> DeviationOfFromName(const QString& name) { return FromName(kOf, name); }

bool KindHasLimit(AlarmKind kind)
{
    return kind != AlarmKind::LinkLost && kind != AlarmKind::OutputFoundOff;
}

bool KindHasDuration(AlarmKind kind)
{
    return kind == AlarmKind::Deviation || kind == AlarmKind::LinkLost;
}

bool KindIsDeviation(AlarmKind kind)
{
    return kind == AlarmKind::Deviation;
}

bool IsRuleSupply(const QString& supply)
{
    static const QRegularExpression slot(QStringLiteral("\\Aslot-(0[0-9]|1[0-9]|2[0-9]|3[01])\\z"));
    return supply == BenchWideSupply() || supply == QLatin1String("single") || slot.match(supply).hasMatch();
}

QString RuleProblem(const AlarmRule& rule)
{
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z0-9_.-]+\\z"));
    if (rule.name.isEmpty() || rule.name.size() > MaxRuleNameLength || !name.match(rule.name).hasMatch())
        return QStringLiteral("a rule name is 1 to %1 letters, digits, '-', '_' or '.'").arg(MaxRuleNameLength);
    if (!IsRuleSupply(rule.supply))
        return QStringLiteral("supply \"%1\" is not \"*\", \"single\" or \"slot-00\" to \"slot-31\"").arg(ShownText(rule.supply));
    if (!std::isfinite(rule.limit) || rule.limit < 0 || rule.limit > MaxRuleLimit)
        return QStringLiteral("limit must be a number from 0 to %1").arg(MaxRuleLimit);
    if (!std::isfinite(rule.forSeconds) || rule.forSeconds < 0 || rule.forSeconds > MaxRuleSeconds)
        return QStringLiteral("for_s must be a number of seconds from 0 to %1").arg(MaxRuleSeconds);
    if (rule.debounce < 1 || rule.debounce > MaxRuleDebounce)
        return QStringLiteral("debounce must be a whole number from 1 to %1").arg(MaxRuleDebounce);
    if (rule.clearDebounce < 1 || rule.clearDebounce > MaxRuleDebounce)
        return QStringLiteral("clear_debounce must be a whole number from 1 to %1").arg(MaxRuleDebounce);
    if (std::isnan(rule.deadband) || rule.deadband > MaxRuleLimit)
        return QStringLiteral("deadband must be a number from 0 to %1").arg(MaxRuleLimit);
    if (rule.guidance.size() > MaxRuleGuidanceLength)
        return QStringLiteral("guidance is at most %1 characters").arg(MaxRuleGuidanceLength);
    for (const QChar c : rule.guidance)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return QStringLiteral("guidance must be one line without control characters");
    return QString();
}

double EffectiveDeadband(const AlarmRule& rule, double volts, double amps, double setpoint)
{
    if (rule.deadband >= 0)
        return rule.deadband;
    constexpr double kVoltDigits = 2 * 0.01;
    constexpr double kAmpDigits = 2 * 0.001;
    switch (rule.kind) {
    case AlarmKind::VoltageHigh:
    case AlarmKind::VoltageLow: return kVoltDigits;
    case AlarmKind::CurrentHigh:
    case AlarmKind::CurrentLow: return kAmpDigits;
    case AlarmKind::PowerHigh: return std::abs(volts) * kAmpDigits + std::abs(amps) * kVoltDigits + kVoltDigits * kAmpDigits;
    case AlarmKind::Deviation: {
        const double digits = rule.of == DeviationOf::Voltage ? kVoltDigits : kAmpDigits;
        if (!rule.percent)
            return digits;
        return setpoint > 0 ? digits / setpoint * 100.0 : 0.0;
    }
    case AlarmKind::LinkLost:
    case AlarmKind::OutputFoundOff: break;
    }
    return 0;
}

QList<AlarmRule> EffectiveRules(const QList<AlarmRule>& rules, const QString& supply)
{
    QList<AlarmRule> out;
    // The names the supply has its own rule for, looked up once: a bench of
    // thousands of rules is not compared rule with rule.
    QSet<QString> own;
    for (const AlarmRule& r : rules)
        if (r.supply == supply)
            own.insert(r.name);
    for (const AlarmRule& r : rules)
        if (r.supply == BenchWideSupply() && r.enabled && !own.contains(r.name))
            out.append(r);
    for (const AlarmRule& r : rules)
        if (r.supply == supply && r.enabled)
            out.append(r);
    return out;
}
