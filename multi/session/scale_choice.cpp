#include "multi/session/scale_choice.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/number_format.h"
#include "common/parse_unit_value.h"

QStringList ScaleMaxEntries(ScaleFamily family)
{
    switch (family) {
    case ScaleFamily::Volts:
        return {"5V", "10V", "15V", "20V", "25V", "30V", "35V", "40V", "45V", "50V", "55V", "60V"};
    case ScaleFamily::Amps: return {"1.0A", "2.0A", "3.0A", "4.0A", "5.0A", "6.0A", "7.0A", "8.0A"};
    case ScaleFamily::Watts: return {"50W", "100W", "150W", "200W", "250W", "300W", "350W", "400W"};
    case ScaleFamily::Time: return {"10S", "30S", "60S", "120S", "720S", "3600S", "36000S", "108000S"};
    }
    return {};
}

QStringList ScaleMinEntries(ScaleFamily family)
{
    switch (family) {
    case ScaleFamily::Volts:
        return {"0V", "5V", "10V", "15V", "20V", "25V", "30V", "35V", "40V", "45V", "50V", "55V"};
    case ScaleFamily::Amps: return {"0.0A", "1.0A", "2.0A", "3.0A", "4.0A", "5.0A", "6.0A", "7.0A"};
    case ScaleFamily::Watts: return {"0W", "50W", "100W", "150W", "200W", "250W", "300W", "350W"};
    case ScaleFamily::Time: return {"0S", "10S", "30S", "60S", "600S", "3600S", "36000S", "360000S"};
    }
    return {};
}

double ScaleGap(ScaleFamily family)
{
    switch (family) {
    case ScaleFamily::Volts: return 1;
    case ScaleFamily::Amps: return 0.1;
    case ScaleFamily::Watts: return 10;
    case ScaleFamily::Time: return 0;
    }
    return 0;
}

namespace {

QString bare(ScaleFamily family, double value)
{
    return family == ScaleFamily::Amps ? FormatNumber(value, QStringLiteral("0.0")) + QLatin1Char('A')
                                       : ShortestText(float(value));
}

// Compares with a little slack: 0.1 A steps are not exact in binary.
bool below(double a, double b)
{
    return a < b - 1e-9;
}

} // namespace

ScaleRange ChooseScale(ScaleFamily family, ScaleEdit edit, const QString& maxText, const QString& minText)
{
    ScaleRange r;
    double max = ParseUnitValue(maxText);
    double min = ParseUnitValue(minText);
    r.maxText = maxText;
    r.minText = minText;
    if (family == ScaleFamily::Time) {
        const double length = std::max(1.0, std::round(max));
        min = std::max(0.0, std::round(min));
        r.min = min;
        r.max = min + length;
        return r;
    }
    const double g = ScaleGap(family);
    if (edit == ScaleEdit::LeaveMax || edit == ScaleEdit::LeaveMin) {
        if (edit == ScaleEdit::LeaveMax && below(max, min + g)) {
            max = min + g;
            r.maxText = bare(family, max);
        } else if (edit == ScaleEdit::LeaveMin && below(max - g, min)) {
            min = max - g;
            r.minText = bare(family, min);
        }
        if (family == ScaleFamily::Amps) {
            r.maxText = bare(family, max);
            r.minText = bare(family, min);
        }
    }
    // The list entries: a minimum too close moves down, then a maximum too
    // close moves up.
    if (edit == ScaleEdit::ClickMin && below(max - g, min)) {
        const QStringList mins = ScaleMinEntries(family);
        for (int i = int(mins.size()) - 1; i >= 0; --i)
            if (!below(max - g, ParseUnitValue(mins[i]))) {
                min = ParseUnitValue(mins[i]);
                r.minText = mins[i];
                break;
            }
    }
    if (below(max, min + g)) {
        for (const QString& e : ScaleMaxEntries(family))
            if (!below(ParseUnitValue(e), min + g)) {
                max = ParseUnitValue(e);
                r.maxText = e;
                break;
            }
        if (below(max, min + g)) { // beyond every entry
            max = min + g;
            r.maxText = bare(family, max);
        }
    }
    r.max = max;
    r.min = min;
    return r;
}

ScaleRange SlotScale(const SupplySlot& s, ScaleFamily family)
{
    ScaleRange r;
    switch (family) {
    case ScaleFamily::Volts: r.max = s.MaxV; r.min = s.MinV; break;
    case ScaleFamily::Amps: r.max = s.MaxC; r.min = s.MinC; break;
    case ScaleFamily::Watts: r.max = s.MaxW; r.min = s.MinW; break;
    case ScaleFamily::Time: r.max = s.MaxT; r.min = s.MinT; break;
    }
    if (family == ScaleFamily::Time) {
        r.maxText = ScaleComboText(family, r.max - r.min);
        r.minText = ScaleComboText(family, r.min);
    } else {
        r.maxText = ScaleComboText(family, r.max);
        r.minText = ScaleComboText(family, r.min);
    }
    return r;
}

void SetSlotScale(SupplySlot& s, ScaleFamily family, double max, double min)
{
    switch (family) {
    case ScaleFamily::Volts: s.MaxV = float(max); s.MinV = float(min); break;
    case ScaleFamily::Amps: s.MaxC = float(max); s.MinC = float(min); break;
    case ScaleFamily::Watts:
        s.MaxW = float(std::clamp(std::round(max), -32768.0, 32767.0));
        s.MinW = float(std::clamp(std::round(min), -32768.0, 32767.0));
        break;
    case ScaleFamily::Time: {
        const double lim = std::numeric_limits<qint32>::max();
        s.MaxT = qint32(std::clamp(std::round(max), 0.0, lim));
        s.MinT = qint32(std::clamp(std::round(min), 0.0, lim));
        break;
    }
    }
}

QString ScaleComboText(ScaleFamily family, double value)
{
    switch (family) {
    case ScaleFamily::Volts: return FormatNumber(value, QStringLiteral("0")) + QLatin1Char('V');
    case ScaleFamily::Amps: return FormatNumber(value, QStringLiteral("0")) + QLatin1Char('A');
    case ScaleFamily::Watts: return FormatNumber(value, QStringLiteral("0")) + QLatin1Char('W');
    case ScaleFamily::Time: return FormatNumber(value, QStringLiteral("0")) + QLatin1Char('S');
    }
    return {};
}

QString ScaleLabelText(ScaleFamily family, double min, double max, int k, int steps)
{
    const double v = k == 0 ? min : k == steps ? max : min + k * (max - min) / steps;
    switch (family) {
    case ScaleFamily::Volts: return FormatNumber(v, QStringLiteral("0.0")) + QLatin1Char('V');
    case ScaleFamily::Amps: return FormatNumber(v, QStringLiteral("0.00")) + QLatin1Char('A');
    case ScaleFamily::Watts: return FormatNumber(v, QStringLiteral("0")) + QLatin1Char('W');
    case ScaleFamily::Time: return ShortestText(float(v)) + QLatin1Char('S');
    }
    return {};
}

QStringList ScaleFields(ScaleFamily family)
{
    switch (family) {
    case ScaleFamily::Volts: return {"MaxV", "MinV"};
    case ScaleFamily::Amps: return {"MaxC", "MinC"};
    case ScaleFamily::Watts: return {"MaxW", "MinW"};
    case ScaleFamily::Time: return {"MaxT", "MinT"};
    }
    return {};
}
