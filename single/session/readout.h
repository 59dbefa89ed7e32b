#pragma once
#include <QString>
#include <array>

// The last reading of the single-supply console as the data log and the LCD
// panel see it, and the two-tick tolerance of the poll: one poll without a
// valid reply changes nothing, the second in a row marks the texts invalid.

// What the console must do on screen after a poll tick.
struct ReadoutAction {
    bool redraw = false;         // draw the three rows again (DrawReadout)
    int modeLabel = -1;          // show LcdMd(modeLabel) and hide the other; -1 leaves both
    bool toggleLight = false;    // blink P_Light
    bool showLcd = false;        // show LCD if it is hidden
    bool hideLight = false;      // hide P_Light
    bool hideLcd = false;        // hide LCD if it is shown

    bool nothing() const
    {
        return !redraw && modeLabel < 0 && !toggleLight && !showLcd && !hideLight && !hideLcd;
    }
};

struct ReadoutState {
    // Texts of the last valid reading: volts "0.00", amperes "0.000", power as
    // PowerText gives it. Empty until the first valid reading, "-1" (volts and
    // amperes) after two invalid polls in a row.
    QString LastVoltageText;
    QString LastCurrentText;
    QString LastPowerText;
    bool ConstantVoltageMode = false;  // regulation state of the last valid reading
    bool HadReading = false;           // the previous tick had a valid reading

    // A poll with a valid reply: `volts` and `amps` as decoded from the reply,
    // `constantVoltage` true for the regulation digits "0" and "2".
    ReadoutAction ValidReading(double volts, double amps, bool constantVoltage);

    // A poll without a valid reply. `newestSampleMissing`: the newest sample
    // of the live log is missing (no reading, or the end of data).
    ReadoutAction InvalidReading(bool newestSampleMissing);
};

// Power text of a reading: the product of the voltage and current texts in
// double precision, as plain decimal text (shortest form with at most 15
// significant digits, a point, no exponent); a product whose text reads back
// as a single-precision whole number is written "0000" instead ("0010").
QString PowerText(const QString& voltageText, const QString& currentText);

// Plain decimal text of a double: shortest form with at most 15 significant
// digits, a point as separator, no exponent, no trailing zeros.
QString PlainDecimalText(double value);

// The three row texts the LCD panel draws: rows 1 and 2 right-aligned in five
// characters; row 3 from the first five characters of the power text read as
// a number, "0.000" when it has a fraction, otherwise "0000".
std::array<QString, 3> ReadoutRowTexts(const QString& voltageText, const QString& currentText,
                                       const QString& powerText);
