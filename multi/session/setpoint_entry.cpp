#include "multi/session/setpoint_entry.h"

#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "link/command_set.h"

#include <algorithm>

namespace {

QString voltageMessage(const QString& limit)
{
    return QStringLiteral("Voltage must be 1 - ") + limit + QStringLiteral(" and 1 digit of precision .");
}

} // namespace

SetpointOutcome SetpointEnter(int index, const QString& text, float ratedC)
{
    SetpointOutcome out;
    if (index == 0) {
        const float v = ParseUnitValue(text);
        if (v >= 0.0f && v <= MultiVoltageEnterLimit) {
            out.accepted = true;
            out.boxText = FormatNumber(v, QStringLiteral("0.0V"));
            out.command = QStringLiteral("VOLT");
            out.parameter = MultiVoltParameter(v);
        } else {
            out.message = voltageMessage(QStringLiteral("36.8"));
            out.boxText = QStringLiteral("0.00V");
        }
        return out;
    }
    const float c = ParseUnitValue(text);
    const QString parameter = MultiCurrParameter(c);
    if (c > 0.0f && c <= ratedC && parameter != QLatin1String("000")) {
        out.accepted = true;
        out.boxText = FormatNumber(c, QStringLiteral("0.00A"));
        out.command = QStringLiteral("CURR");
        out.parameter = parameter;
    } else {
        out.message = QStringLiteral("Current must be 0.01 - ") + ShortestText(ratedC) +
                      QStringLiteral(" and 2 digit of precision .");
        out.boxText = QStringLiteral("0.00A");
    }
    return out;
}

SetpointOutcome SetpointLeave(int index, const QString& text, qint16 vulValue, float ratedC)
{
    SetpointOutcome out;
    out.changeColour = true;
    if (index == 0) {
        const float v = ParseUnitValue(text);
        if (v >= 1.0f && v <= float(vulValue)) {
            out.accepted = true;
            out.boxText = FormatNumber(v, QStringLiteral("00.0")) + QLatin1Char('V');
            out.colour = SetpointColour::InRange;
        } else {
            out.message = voltageMessage(QString::number(vulValue));
            out.boxText = QStringLiteral("0.00V");
            out.colour = SetpointColour::WindowText;
        }
        return out;
    }
    const float c = ParseUnitValue(text);
    if (c > 0.0f && c <= ratedC) {
        out.accepted = true;
        out.boxText = FormatNumber(c, QStringLiteral("0.00")) + QLatin1Char('A');
        out.colour = SetpointColour::InRange;
    } else {
        out.message = QStringLiteral("Current must be 0.01 - ") + ShortestText(ratedC) +
                      QStringLiteral(" and 2 digit o precision .");
        out.boxText = QStringLiteral("0.00A");
        out.colour = SetpointColour::WindowText;
    }
    return out;
}

SetpointColour SetpointTypingColour(const QString& voltageText, const QString& currentText, qint16 vulValue,
                                    float ratedC)
{
    const float v = ParseUnitValue(voltageText);
    const float c = ParseUnitValue(currentText);
    const bool ok = v > 0.0f && v <= float(vulValue) && c > 0.0f && c <= ratedC;
    return ok ? SetpointColour::InRange : SetpointColour::Neutral;
}

QString SetpointToolTip(int index, int selectedSupply)
{
    return QStringLiteral("Set ID ") + QStringLiteral("%1").arg(selectedSupply, 2, 10, QLatin1Char('0')) +
           (index == 0 ? QStringLiteral(" PS Voltage") : QStringLiteral(" PS Current"));
}

SetpointRange MultiSetpointRange(int index, float ratedV, float ratedC, qint16 vulValue)
{
    if (index == 0) {
        double high = std::min(double(MultiVoltageEnterLimit), double(ratedV));
        if (vulValue > 0)
            high = std::min(high, double(vulValue));
        return {0.0, high};
    }
    // "CURR" carries hundredths: 0.01 A is the least current that is sent.
    return {0.01, double(ratedC)};
}
