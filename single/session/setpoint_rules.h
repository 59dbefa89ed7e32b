#pragma once
#include <QString>

// Rules of the single-supply console's setpoint, limit, output and preset
// controls, as plain functions: texts and values in, texts and values out.
// The console calls them from its handlers and from the poll tick; none of
// them touches a widget or the link.

// What the console knows about the supply's ratings and limits.
struct SupplyLimits {
    float ratedV = 0;            // rated maximum voltage (0 when not connected)
    float ratedC = 0;            // rated maximum current
    float upperVoltageLimit = 0; // UVL as last read back
    float upperCurrentLimit = 0; // UCL as last read back
};

// Index of the setpoint boxes TextSetVC(0) and TextSetVC(1).
enum SetpointIndex { VoltageSetpoint = 0, CurrentSetpoint = 1 };

// TextSetVC_LostFocus: normalises the box text and clamps it, in this order,
// each step on the text the step before left:
//   voltage: the value as "0.0V"; above RatedV -> RatedV as "0.0V";
//            above the UVL -> the UVL as "0.0V";
//   current: the value as "0.00A"; above RatedC -> RatedC as "0.0A" (one
//            decimal); above the UCL -> the UCL as "0.00A".
// No lower bound; text that does not parse counts as 0.
QString ValidateSetpointText(int index, const QString& text, const SupplyLimits& limits);

// "Set Voltage" / "Set Current" click: the parsed value as "0.0V" / "0.00A",
// without clamping. The caller then raises SetpointPending(index).
QString SetSetpointText(int index, const QString& text);

// What the poll tick sends for a pending setpoint.
struct SetpointSend {
    QString boxText;   // the box text after the clamp (unchanged when within the limit)
    float value = 0;   // the value sent, in volts or amperes
    QString parameter; // PresetIndex + value x100 (V) or x1000 (A) as "0000"
    QString presetCell;// the value in plain decimal form, for the preset table
};

// Request service for SetpointPending(index): a value above the UVL (UCL)
// is replaced by the limit as "0.0V" ("0.00A"); a value below 0 is sent as 0
// and the box shows 0, because the command's parameter is an unsigned field
// and a negative setpoint would make it malformed.
// Voltage 12.5 with preset "1" -> parameter "11250"; current 1.2 with
// preset "0" -> "01200".
SetpointSend SetpointToSend(int index, const QString& boxText, const QString& presetIndex,
                            const SupplyLimits& limits);

// TextUVL_LostFocus: above RatedV -> RatedV + "V"; below 1 -> "1V";
// otherwise the value + "V" (numbers in shortest decimal form).
QString ValidateUvlText(const QString& text, float ratedV);

// TextUCL_LostFocus: above RatedC -> RatedC (shortest form) + "A"; otherwise
// the value as "0.0" + "A". No lower bound.
QString ValidateUclText(const QString& text, float ratedC);

// The limit stored after a read-back: the value read, but never above the
// rating.
float ClampReadBackLimit(float readBack, float rated);

// Status bar panel 7 after the limits are applied:
// "UVL : 16V ; UCL : 2.5A".
QString AppliedLimitsPanelText(float uvl, float ucl);

// The request the poll tick serves, at most one per tick, in this order.
enum class PendingRequest { None, Voltage, Current, Limits, OutputToggle };
struct RequestFlags {
    bool setpointPending[2] = {false, false};
    bool limitsApplyRequested = false;
    bool outputToggleRequested = false;
};
PendingRequest NextRequest(const RequestFlags& flags);

// Output switch pictures of ImageList1.
enum OutputImage { ImageOutputOn = 5, ImageOutputOff = 6, ImageOutputOnLit = 7, ImageOutputOffLit = 8 };

// The output counts as off when the picture is 6 or 8, on otherwise.
bool OutputIsOff(int image);

// The toggle the request service tries for the current picture.
struct OutputToggle {
    QString parameter; // "SOUT" parameter: "0" switches off, "1" switches on
    int imageOnOk = 0; // the picture after an "OK" reply
    QString tooltip;   // the tooltip after an "OK" reply
};
// On: "0"; picture 5 -> 6, otherwise -> 8; "Click to Output On".
// Off: "1"; picture 6 -> 5, otherwise -> 7; "Click to Output Off".
OutputToggle OutputToggleFor(int image);

// OptModeVC_Click(index): which setpoint controls are enabled.
struct ModeControls {
    bool voltageBoxEnabled = false;  // TextSetVC(0)
    bool currentBoxEnabled = false;  // TextSetVC(1)
    bool setVoltEnabled = false;     // "Set Voltage"
    bool setCurrEnabled = false;     // "Set Current"
};
// The selected box is enabled only while connected; the other box and its
// button are disabled (and the box takes the window background colour).
ModeControls ModeControlsFor(int modeIndex, bool connected);

// Setpoint box texts for a value: "0.0V" and "0.00A".
QString VoltageBoxText(double volts);
QString CurrentBoxText(double amperes);
