#include "single/session/readout.h"

#include "common/number_format.h"

#include <cmath>

namespace {

bool isWhole(double value)
{
    return std::isfinite(value) && std::floor(value) == value;
}

// A text as a number; text that does not convert counts as 0.
double textValue(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

ReadoutAction ReadoutState::validReading(double volts, double amps, bool constantVoltage)
{
    volts_ = RoundToDecimals(volts, 2);
    amps_ = RoundToDecimals(amps, 3);
    power_ = volts_ * amps_;
    polled_ = hasPower_ = true;
    lost_ = false;
    constantVoltage_ = constantVoltage;
    hadReading_ = true;

    ReadoutAction action;
    action.redraw = true;
    action.modeLabel = constantVoltage ? 0 : 1;
    action.toggleLight = true;
    action.showLcd = true;
    return action;
}

ReadoutAction ReadoutState::invalidReading(bool newestSampleMissing)
{
    ReadoutAction action;
    if (hadReading_) {
        // One bad tick is tolerated: the screen and the reading stay as they are.
        hadReading_ = false;
        return action;
    }
    volts_ = amps_ = -1;
    polled_ = lost_ = true;
    action.hideLight = true;
    action.hideLcd = newestSampleMissing;
    return action;
}

namespace {

QString readoutText(const ReadoutState& state, double value, const QString& pattern)
{
    if (!state.polled())
        return QString();
    if (state.lost())
        return QStringLiteral("-1");
    return FormatNumber(value, pattern);
}

} // namespace

LogSample SampleOfReadout(const ReadoutState& state)
{
    if (!state.polled())
        return {LogNoReading, LogNoReading};
    return {float(state.volts()), float(state.amps())};
}

QString ReadoutVoltageText(const ReadoutState& state)
{
    return readoutText(state, state.volts(), QStringLiteral("0.00"));
}

QString ReadoutCurrentText(const ReadoutState& state)
{
    return readoutText(state, state.amps(), QStringLiteral("0.000"));
}

QString ReadoutPowerText(const ReadoutState& state)
{
    return state.hasPower() ? PowerText(state.power()) : QString();
}

QString PlainDecimalText(double value)
{
    if (value == 0.0)
        return QStringLiteral("0");
    if (!std::isfinite(value))
        return QString::number(value);
    // Decimals that leave 15 significant digits, then drop trailing zeros.
    const int wholeDigits = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
    const int decimals = std::max(0, 15 - wholeDigits);
    QString text = QString::number(value, 'f', decimals);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString PowerText(double power)
{
    const QString text = PlainDecimalText(power);
    const float single = text.toFloat();
    if (isWhole(single))
        return FormatNumber(single, QStringLiteral("0000"));
    return text;
}

std::array<QString, 3> ReadoutRowTexts(const QString& voltageText, const QString& currentText,
                                       const QString& powerText)
{
    const double q = textValue(powerText.left(5));
    return {
        voltageText.rightJustified(5, u' '),
        currentText.rightJustified(5, u' '),
        FormatNumber(q, isWhole(q) ? QStringLiteral("0000") : QStringLiteral("0.000")),
    };
}

std::array<QString, 3> ReadoutRowTexts(const ReadoutState& state)
{
    return ReadoutRowTexts(ReadoutVoltageText(state), ReadoutCurrentText(state), ReadoutPowerText(state));
}
