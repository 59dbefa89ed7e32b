#pragma once
#include <QString>

// The per-supply setpoint boxes TextSetVC(0) (voltage) and TextSetVC(1)
// (current): what Enter and leaving a box do with the text, given the
// selected supply's limits. Nothing here sends anything.

// Highest voltage Enter sends, whatever the supply reported.
inline constexpr float MultiVoltageEnterLimit = 36.8f;

enum class SetpointColour {
    InRange,    // green RGB(0, 128, 0)
    Neutral,    // black
    WindowText, // the platform's window-text colour, after a rejected entry
};

struct SetpointOutcome {
    bool accepted = false;
    QString boxText;       // what the box shows afterwards
    QString command;       // "VOLT" / "CURR" to send (Enter only; empty when nothing is sent)
    QString parameter;
    QString message;       // notice to show first; empty when none
    SetpointColour colour = SetpointColour::Neutral;
    bool changeColour = false; // leaving a box sets the colour; Enter leaves it
};

// Enter in box `index` (0 voltage, 1 current). `ratedC` is the selected
// supply's rated current. A current that would be sent as "000" is refused
// like one out of range: the supply would take it as no current at all.
SetpointOutcome SetpointEnter(int index, const QString& text, float ratedC);

// Leaving box `index`: validates against the supply's voltage limit
// (`vulValue`, whole volts) and rated current, reformats; never sends.
SetpointOutcome SetpointLeave(int index, const QString& text, qint16 vulValue, float ratedC);

// Colour of both boxes while typing: green when voltage and current are both
// above 0 and within the limits, else black.
SetpointColour SetpointTypingColour(const QString& voltageText, const QString& currentText, qint16 vulValue,
                                    float ratedC);

// Tool tip of a box for the selected supply: "Set ID 03 PS Voltage".
QString SetpointToolTip(int index, int selectedSupply);

// The range a remote or programmed setpoint is clamped into on a slot with
// these ratings: 0 V up to its voltage limit (at most the Enter limit),
// 0.01 A (the least "CURR" sends) up to its rated current.
struct SetpointRange {
    double low = 0;
    double high = 0;
};
SetpointRange MultiSetpointRange(int index, float ratedV, float ratedC, qint16 vulValue);
