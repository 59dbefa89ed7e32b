#pragma once
#include <QString>
#include "common/log_buffer.h"
#include <array>

// The last reading of the single-supply console as the data log and the LCD
// panel see it, and the two-tick tolerance of the poll: one poll without a
// valid reply changes nothing, the second in a row marks the reading lost.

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

// The last reading as numbers, and the two-tick tolerance of the poll. The
// texts are made by the views (ReadoutVoltageText and the others below).
class ReadoutState {
public:
    // A poll with a valid reply: `volts` and `amps` as decoded from the reply,
    // `constantVoltage` true for the regulation digits "0" and "2".
    ReadoutAction validReading(double volts, double amps, bool constantVoltage);

    // A poll without a valid reply. `newestSampleMissing`: the newest sample
    // of the live log is missing (no reading, or the end of data).
    ReadoutAction invalidReading(bool newestSampleMissing);

    // A poll has left a value (valid or lost); false before the first.
    bool polled() const { return polled_; }
    // The last two polls in a row had no valid reply.
    bool lost() const { return lost_; }
    // Volts and amperes of the last valid reading at the precision the
    // supply sends them (0.01 V, 0.001 A); -1 after two invalid polls in a row.
    double volts() const { return volts_; }
    double amps() const { return amps_; }
    // A valid reading was ever taken, and its power (volts x amperes); an
    // invalid poll leaves the power of the last valid reading.
    bool hasPower() const { return hasPower_; }
    double power() const { return power_; }
    bool constantVoltage() const { return constantVoltage_; } // regulation state of the last valid reading
    bool hadReading() const { return hadReading_; }           // the previous tick had a valid reading

private:
    double volts_ = 0;
    double amps_ = 0;
    double power_ = 0;
    bool polled_ = false;
    bool lost_ = false;
    bool hasPower_ = false;
    bool constantVoltage_ = false;
    bool hadReading_ = false;
};

// The live log's sample of the readout: no reading before the first poll,
// -1 while the reading is lost.
LogSample SampleOfReadout(const ReadoutState& state);

// The readout's texts, made where they are shown. Volts "0.00", amperes
// "0.000"; empty until the first poll, "-1" after two invalid polls in a row.
QString ReadoutVoltageText(const ReadoutState& state);
QString ReadoutCurrentText(const ReadoutState& state);
// The power as PowerText gives it; empty until the first valid reading.
QString ReadoutPowerText(const ReadoutState& state);

// Power text of a reading: the product of volts and amperes in double
// precision, as plain decimal text (shortest form with at most 15
// significant digits, a point, no exponent); a product whose text reads back
// as a single-precision whole number is written "0000" instead ("0010").
QString PowerText(double power);

// Plain decimal text of a double: shortest form with at most 15 significant
// digits, a point as separator, no exponent, no trailing zeros.
QString PlainDecimalText(double value);

// The three row texts the LCD panel draws: rows 1 and 2 right-aligned in five
// characters; row 3 from the first five characters of the power text read as
// a number, "0.000" when it has a fraction, otherwise "0000".
std::array<QString, 3> ReadoutRowTexts(const QString& voltageText, const QString& currentText,
                                       const QString& powerText);
std::array<QString, 3> ReadoutRowTexts(const ReadoutState& state);
