#include "multi/session/poll_schedule.h"

#include <algorithm>
#include <cmath>

#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "link/command_set.h"

QStringList SamplePeriodEntries()
{
    return {QStringLiteral("  4S"), QStringLiteral("  6S"), QStringLiteral("10S"), QStringLiteral("12S"),
            QStringLiteral("18S"),  QStringLiteral("30S"),  QStringLiteral("45S"), QStringLiteral("60S")};
}

int SamplePeriodFromText(const QString& text)
{
    const float value = ParseUnitValue(text);
    if (!(value >= 1.0f))
        return 1;
    return int(std::min(std::nearbyint(value), 86400.0f));
}

int SamplePeriodEntryFor(int seconds)
{
    if (seconds < 1)
        return DefaultSamplePeriodEntry;
    const QStringList entries = SamplePeriodEntries();
    for (int i = 0; i < entries.size(); ++i)
        if (int(ParseUnitValue(entries[i])) == seconds)
            return i;
    return DefaultSamplePeriodEntry;
}

int NextPollIntervalMs(int periodSeconds, qint64 elapsedMs)
{
    const qint64 period = qint64(std::max(periodSeconds, 1)) * 1000;
    const qint64 next = std::clamp(period - std::max<qint64>(elapsedMs, 0), period / 5, period);
    return int(std::max<qint64>(next - 30, 1));
}

QList<int> PollPassPlan(const SupplySlot* roster, int count)
{
    QList<int> plan;
    for (int i = 0; i < count; ++i)
        if (roster[i].Connect)
            plan.append(i);
    return plan;
}

MultiSample SampleFromGetd(const QString& reply)
{
    const GetdReading r = DecodeGetd(reply);
    if (!IsGoodGetd(reply) || !r.valid)
        return {LogNoReading, LogNoReading};
    // At the precision the supply sends them, as the panels show them.
    return {float(RoundToDecimals(r.volts, 2)), float(RoundToDecimals(r.amps, 3))};
}

QString DigitPanelText(const QString& id, const MultiSample& newest)
{
    const QString blank = QStringLiteral("    ");
    const QString volts = newest.voltage == LogNoReading
                              ? blank
                              : FormatNumber(newest.voltage, QStringLiteral("0.00")).rightJustified(5, QLatin1Char(' '));
    QString amps = blank;
    if (newest.current != LogNoReading) {
        amps = FormatNumber(newest.current, QStringLiteral("0.000"));
        if (newest.current > 0)
            amps = amps.rightJustified(5, QLatin1Char(' '));
    }
    return id + QLatin1Char('_') + volts + QStringLiteral("V_") + amps + QLatin1Char('A');
}
