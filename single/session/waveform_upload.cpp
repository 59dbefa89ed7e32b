#include "single/session/waveform_upload.h"

QList<PlannedExchange> UploadPlan(int table, const WaveformTables& tables)
{
    QList<PlannedExchange> plan;
    if (table == TransitTable) {
        for (int k = 0; k < TransitGridColumns; ++k) {
            const int seconds = tables.transitSeconds(k);
            plan.append({QStringLiteral("SDLT"), SdltParameter(k, seconds), SdltTiming, UploadItem::TransitTime, k,
                         float(seconds)});
        }
        return plan;
    }
    for (int i = 0; i < 3; ++i) {
        const float volts = tables.presetVolts(i);
        plan.append({QStringLiteral("VOLT"), SingleVoltParameter(PresetDigit(i), volts), VoltSingleTiming,
                     UploadItem::PresetVoltage, i, volts});
        const int dwell = tables.dwellSeconds(i);
        plan.append({QStringLiteral("SSWT"), SswtParameter(i, dwell), SswtTiming, UploadItem::DwellTime, i,
                     float(dwell)});
    }
    return plan;
}

bool UploadAccepted(const QString& reply)
{
    return IsThreeLong(reply);
}

float UploadPauseSeconds(const QList<PlannedExchange>& plan)
{
    float sum = UploadStartPause;
    for (const PlannedExchange& e : plan)
        sum += e.timing.pause;
    return sum;
}
