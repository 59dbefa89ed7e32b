#include "single/session/waveform_model.h"

#include <algorithm>

QStringList WaveSequenceNames()
{
    return {QStringLiteral("A-B"), QStringLiteral("A-C"), QStringLiteral("B-A"),
            QStringLiteral("B-C"), QStringLiteral("C-A"), QStringLiteral("C-B")};
}

WaveformModel RecomputeWaveform(const WaveformTables& tables, const QString& sequence)
{
    WaveformModel m;
    if (!sequence.isEmpty()) {
        m.first = sequence.left(1);
        m.second = sequence.right(1);
    }
    for (int i = 0; i < 3; ++i) {
        const QString& letter = tables.presets[PresetLetterCell(i)];
        if (letter.isEmpty())
            continue;
        if (letter == m.first) {
            m.dwellFirst = tables.dwellSeconds(i);
            m.voltFirst = RoundHalfEven(tables.presetVolts(i));
        }
        if (letter == m.second) {
            m.dwellSecond = tables.dwellSeconds(i);
            m.voltSecond = RoundHalfEven(tables.presetVolts(i));
        }
    }
    const int out = TransitIndex(tables, m.first, m.second);
    const int back = TransitIndex(tables, m.second, m.first);
    m.transitOut = out >= 0 ? std::min(tables.transitSeconds(out), m.dwellSecond) : 0;
    m.transitBack = back >= 0 ? std::min(tables.transitSeconds(back), m.dwellFirst) : 0;
    m.period = m.dwellFirst + m.dwellSecond;
    UpdateWavePoints(m);
    return m;
}

void UpdateWavePoints(WaveformModel& m)
{
    const float first = float(m.voltFirst);
    const float second = float(m.voltSecond);
    m.points = {{{0, first},
                 {float(m.transitOut), second},
                 {float(m.dwellSecond), second},
                 {float(m.dwellSecond + m.transitBack), first},
                 {float(m.period), first}}};
}
