#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A bench program as its file gives it: one JSON object, read and checked in
// full before anything is sent. A step sets any of voltage, current and
// output (what it leaves out stays as it was), then ramps to its values over
// ramp_s, holds for hold_s and waits for a condition on each supply's own
// readings, in that order.

enum class ProgramCondition { VoltageAbove, VoltageBelow, CurrentAbove, CurrentBelow, PowerAbove, PowerBelow };
QString ProgramConditionKey(ProgramCondition condition); // "voltage_above", ...

struct ProgramUntil {
    ProgramCondition condition = ProgramCondition::VoltageAbove;
    double value = 0;
};

enum class ProgramOnTimeout { Stop, Next };
enum class ProgramOnStop { Off, Hold };

struct ProgramStep {
    std::optional<double> voltage; // V
    std::optional<double> current; // A
    std::optional<bool> output;
    double rampS = 0; // 0: the values are set at once
    double holdS = 0;
    std::optional<ProgramUntil> until;
    std::optional<double> timeoutS; // none: the wait has no limit
    ProgramOnTimeout onTimeout = ProgramOnTimeout::Stop;
    int line = 0; // the step's line in the file, for messages
};

struct Program {
    QString name;
    bool allSupplies = false; // "all": every connected slot when the program starts
    QStringList supplies;     // "single", "slot-03", ... (empty with allSupplies)
    bool lockstep = true;
    int repeat = 1; // 0: endless
    ProgramOnStop onStop = ProgramOnStop::Off;
    QList<ProgramStep> steps;
};

// Bounds a program file is read within.
inline constexpr qsizetype ProgramFileMaxBytes = 1024 * 1024;
inline constexpr int ProgramMaxSteps = 10000;
inline constexpr int ProgramMaxRepeat = 1000000;
inline constexpr double ProgramMaxSeconds = 1.0e7; // per ramp, hold or wait: about 115 days

// The program, or why the text is refused ("line 7: step 2: ...").
struct ProgramReadResult {
    std::optional<Program> program;
    QString error;
};
ProgramReadResult ReadProgram(const QByteArray& text);

// Whether `name` is a supply name a program may list ("single", "slot-00" ... "slot-31").
bool IsProgramSupplyName(const QString& name);
