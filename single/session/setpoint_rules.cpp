#include "single/session/setpoint_rules.h"

#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "link/command_set.h"

QString VoltageBoxText(double volts)
{
    return FormatNumber(volts, QStringLiteral("0.0V"));
}

QString CurrentBoxText(double amperes)
{
    return FormatNumber(amperes, QStringLiteral("0.00A"));
}

QString ValidateSetpointText(int index, const QString& text, const SupplyLimits& limits)
{
    // Each step re-reads the text the step before left, so the comparisons
    // see the rounded value that the box shows.
    if (index == VoltageSetpoint) {
        QString result = VoltageBoxText(ParseUnitValue(text));
        if (ParseUnitValue(result) > limits.ratedV)
            result = VoltageBoxText(limits.ratedV);
        if (ParseUnitValue(result) > limits.upperVoltageLimit)
            result = VoltageBoxText(limits.upperVoltageLimit);
        return result;
    }
    QString result = CurrentBoxText(ParseUnitValue(text));
    if (ParseUnitValue(result) > limits.ratedC)
        result = FormatNumber(limits.ratedC, QStringLiteral("0.0A"));
    if (ParseUnitValue(result) > limits.upperCurrentLimit)
        result = CurrentBoxText(limits.upperCurrentLimit);
    return result;
}

QString SetSetpointText(int index, const QString& text)
{
    const float value = ParseUnitValue(text);
    return index == VoltageSetpoint ? VoltageBoxText(value) : CurrentBoxText(value);
}

SetpointSend SetpointToSend(int index, const QString& boxText, const QString& presetIndex,
                            const SupplyLimits& limits)
{
    const bool voltage = index == VoltageSetpoint;
    const float limit = voltage ? limits.upperVoltageLimit : limits.upperCurrentLimit;
    SetpointSend send;
    send.boxText = boxText;
    send.value = ParseUnitValue(boxText);
    if (send.value > limit) {
        // The limit itself is sent: the box's rounded text could lie above it.
        send.value = limit;
        send.boxText = voltage ? VoltageBoxText(limit) : CurrentBoxText(limit);
    } else if (send.value < 0) {
        send.value = 0;
        send.boxText = voltage ? VoltageBoxText(0) : CurrentBoxText(0);
    }
    send.parameter = voltage ? SingleVoltParameter(presetIndex, send.value) : SingleCurrParameter(presetIndex, send.value);
    send.presetCell = ShortestText(send.value);
    return send;
}

QString ValidateUvlText(const QString& text, float ratedV)
{
    const float v = ParseUnitValue(text);
    if (v > ratedV)
        return ShortestText(ratedV) + u'V';
    if (v < 1.0f)
        return QStringLiteral("1V");
    return ShortestText(v) + u'V';
}

QString ValidateUclText(const QString& text, float ratedC)
{
    const float v = ParseUnitValue(text);
    if (v > ratedC)
        return ShortestText(ratedC) + u'A';
    return FormatNumber(v, QStringLiteral("0.0")) + u'A';
}

float ClampReadBackLimit(float readBack, float rated)
{
    return readBack > rated ? rated : readBack;
}

QString AppliedLimitsPanelText(float uvl, float ucl)
{
    return QStringLiteral("UVL : ") + ShortestText(uvl) + QStringLiteral("V ; UCL : ")
           + ShortestText(ucl) + u'A';
}

PendingRequest NextRequest(const RequestFlags& flags)
{
    if (flags.setpointPending[VoltageSetpoint])
        return PendingRequest::Voltage;
    if (flags.setpointPending[CurrentSetpoint])
        return PendingRequest::Current;
    if (flags.limitsApplyRequested)
        return PendingRequest::Limits;
    if (flags.outputToggleRequested)
        return PendingRequest::OutputToggle;
    return PendingRequest::None;
}

bool OutputIsOff(int image)
{
    return image == ImageOutputOff || image == ImageOutputOffLit;
}

OutputToggle OutputToggleFor(int image)
{
    if (OutputIsOff(image))
        return {QStringLiteral("1"), image == ImageOutputOff ? int(ImageOutputOn) : int(ImageOutputOnLit),
                QStringLiteral("Click to Output Off")};
    return {QStringLiteral("0"), image == ImageOutputOn ? int(ImageOutputOff) : int(ImageOutputOffLit),
            QStringLiteral("Click to Output On")};
}

ModeControls ModeControlsFor(int modeIndex, bool connected)
{
    ModeControls c;
    if (modeIndex == VoltageSetpoint) {
        c.voltageBoxEnabled = connected;
        c.setVoltEnabled = true;
    } else {
        c.currentBoxEnabled = connected;
        c.setCurrEnabled = true;
    }
    return c;
}

