#pragma once
// The sample waveform tables of the waveform tests and the lines their
// uploads put on the wire; widget-free, for the tab's tests and the
// program's headless ones alike.
#include <QStringList>

#include "single/session/waveform_tables.h"

// A 4.5 V / 3 s, B 12.05 V / 4 s, C 0 V / 2 s; transits 1, 2, 7, 4, 5, 6.
inline WaveformTables SampleWaveformTables()
{
    WaveformTables t = WaveformTables::withTitles();
    const float volts[3] = {4.5f, 12.05f, 0.0f};
    const int dwell[3] = {3, 4, 2};
    const int transit[6] = {1, 2, 7, 4, 5, 6};
    t.fill(volts, dwell, transit);
    return t;
}

// The lines of a sequence: from its first line up to (not including) the
// first poll after `last`.
inline QStringList sequenceLines(const QStringList& lines, const QString& last)
{
    const int at = int(lines.lastIndexOf(last));
    return at < 0 ? lines : lines.mid(0, at + 1);
}

inline const QStringList PresetLines = {"VOLT00450", "SSWT0003", "VOLT11205", "SSWT1004", "VOLT20000", "SSWT2002"};
inline const QStringList TransitLines = {"SDLT001", "SDLT102", "SDLT207", "SDLT304", "SDLT405", "SDLT506"};
