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

ReadoutAction ReadoutState::ValidReading(double volts, double amps, bool constantVoltage)
{
    LastVoltageText = FormatNumber(volts, QStringLiteral("0.00"));
    LastCurrentText = FormatNumber(amps, QStringLiteral("0.000"));
    ConstantVoltageMode = constantVoltage;
    HadReading = true;
    LastPowerText = PowerText(LastVoltageText, LastCurrentText);

    ReadoutAction action;
    action.redraw = true;
    action.modeLabel = constantVoltage ? 0 : 1;
    action.toggleLight = true;
    action.showLcd = true;
    return action;
}

ReadoutAction ReadoutState::InvalidReading(bool newestSampleMissing)
{
    ReadoutAction action;
    if (HadReading) {
        // One bad tick is tolerated: the screen and the texts stay as they are.
        HadReading = false;
        return action;
    }
    LastVoltageText = QStringLiteral("-1");
    LastCurrentText = QStringLiteral("-1");
    action.hideLight = true;
    action.hideLcd = newestSampleMissing;
    return action;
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

QString PowerText(const QString& voltageText, const QString& currentText)
{
    const double power = textValue(voltageText) * textValue(currentText);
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
