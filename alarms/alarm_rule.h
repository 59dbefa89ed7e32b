#pragma once
#include <QList>
#include <QString>
#include <optional>

// What a rule watches.
enum class AlarmKind {
    VoltageHigh,    // reading above `limit` volts
    VoltageLow,     // reading below `limit` volts, while the output is meant to be on
    CurrentHigh,    // above `limit` amperes
    CurrentLow,     // below `limit` amperes, while the output is meant to be on
    PowerHigh,      // volts x amperes above `limit` watts
    Deviation,      // reading off its setpoint by more than `limit` (V/A or %) for `forSeconds`, output on
    LinkLost,       // no reply (or not identified) for more than `forSeconds`
    OutputFoundOff, // the output is found off while the program last set it on
};

enum class AlarmSeverity { Info, Warning, Critical };

// What happens when the alarm is raised; every action notifies.
enum class AlarmAction {
    Notify,
    OutputOff,     // and that supply's output off ("SOUT0")
    AllOutputsOff, // and every supply's output off
};

// The quantity a deviation rule compares with its setpoint.
enum class DeviationOf { Voltage, Current };

// The names the rule files and the store use ("voltage_high", "warning",
// "output_off", ...), and back; nothing for an unknown name.
QString AlarmKindName(AlarmKind kind);
std::optional<AlarmKind> AlarmKindFromName(const QString& name);
QString AlarmSeverityName(AlarmSeverity severity);
std::optional<AlarmSeverity> AlarmSeverityFromName(const QString& name);
QString AlarmActionName(AlarmAction action);
std::optional<AlarmAction> AlarmActionFromName(const QString& name);
QString DeviationOfName(DeviationOf of);
std::optional<DeviationOf> DeviationOfFromName(const QString& name);

// Which fields a kind uses.
bool KindHasLimit(AlarmKind kind);
bool KindHasDuration(AlarmKind kind); // forSeconds
bool KindIsDeviation(AlarmKind kind);  // percent, of

// The supply a bench-wide default rule names.
inline QString BenchWideSupply() { return QStringLiteral("*"); }

// One alarm rule: a bench-wide default (supply "*") or a supply's own rule.
// A supply's rule replaces the default of the same name for that supply
// (disabled, it switches the default off there).
struct AlarmRule {
    QString supply = BenchWideSupply(); // "*", "single" or "slot-00" .. "slot-31"
    QString name;                       // letters, digits, '-', '_', '.'; 1..40
    AlarmKind kind = AlarmKind::VoltageHigh;
    double limit = 0;       // volts, amperes, watts; a deviation in V/A or %
    bool percent = false;   // deviation: limit is a percentage of the setpoint
    DeviationOf of = DeviationOf::Voltage;
    double forSeconds = 0;  // deviation and link lost
    int debounce = 1;       // consecutive readings before it is raised
    // Once raised, the value must come back past the limit by this much
    // before the condition counts as over (volts, amperes, watts, V/A or %);
    // below 0: the default for the kind (DefaultDeadband), which keeps a
    // reading's noise of one digit from raising and clearing it by turns.
    double deadband = -1;
    int clearDebounce = 1;  // consecutive readings without the condition before it clears
    QString guidance;       // what the operator should do, shown with the alarm; may be empty
    bool latching = false;  // stays until acknowledged, even when the condition ends
    AlarmSeverity severity = AlarmSeverity::Warning;
    AlarmAction action = AlarmAction::Notify;
    bool enabled = true;

    bool operator==(const AlarmRule&) const = default;
};

// Bounds the rule files and the store are held to.
inline constexpr double MaxRuleLimit = 10000;
inline constexpr double MaxRuleSeconds = 7 * 24 * 3600;
inline constexpr int MaxRuleDebounce = 10000;
inline constexpr int MaxRuleNameLength = 40;
inline constexpr int MaxRuleGuidanceLength = 200;

// The deadband a rule uses: its own, or two digits of what it watches at
// the precision the supplies read (0.01 V, 0.001 A; for power the change
// two digits of each make at that reading; a percentage of the setpoint
// for a deviation in %).
double EffectiveDeadband(const AlarmRule& rule, double volts, double amps, double setpoint);

// A text as a message shows it: control characters written out ("\n"), so
// that a message or log line stays one line.
QString ShownText(const QString& text);

// Why a rule cannot be used, or empty when it can.
QString RuleProblem(const AlarmRule& rule);

// A supply name a rule may carry ("*", "single", "slot-00" .. "slot-31").
bool IsRuleSupply(const QString& supply);

// The rules that apply to one supply: each bench-wide default unless the
// supply has its own rule of that name, then the supply's own rules;
// disabled rules are left out.
QList<AlarmRule> EffectiveRules(const QList<AlarmRule>& rules, const QString& supply);
