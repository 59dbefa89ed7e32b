#include "multi/session/slot_settings.h"

#include "link/command_set.h"

SlotSettings SettingsFromGall(const QString& reply)
{
    SlotSettings s;
    if (!IsGoodGall(reply))
        return s;
    const GallStatus status = DecodeGall(reply);
    s.output = status.outputOn ? 1 : 0;
    if (status.presetInUse >= 0) {
        s.volts = status.presetVoltage[status.presetInUse];
        s.amps = status.presetCurrent[status.presetInUse];
    }
    return s;
}

float SetpointFromParameter(const QString& parameter)
{
    bool ok = false;
    const int hundredths = parameter.toInt(&ok);
    return ok && hundredths >= 0 ? float(hundredths) / 100.0f : -1.0f;
}
