#pragma once
#include "single/session/waveform_tables.h"

#include <QString>
#include <QStringList>

#include <array>

// The pair selector's items (CmbSW).
QStringList WaveSequenceNames();

// One corner of the preview: seconds from the start of the period, volts.
struct WavePoint {
    float time = 0;
    float volts = 0;
};

// One period of the waveform between two presets, as RecomputeWaveform
// derives it from the tables and the chosen pair.
struct WaveformModel {
    QString first;  // WaveFirst: first letter of the pair
    QString second; // WaveSecond: last letter
    int voltFirst = 0;  // whole volts, halves to even
    int voltSecond = 0;
    int dwellFirst = 0; // seconds
    int dwellSecond = 0;
    int transitOut = 0;  // first -> second, at most dwellSecond
    int transitBack = 0; // second -> first, at most dwellFirst
    int period = 0;      // dwellFirst + dwellSecond
    // P0..P4: the first preset at 0; the second reached at the end of the
    // outgoing transit and held until its dwell ends; back to the first at
    // the end of the return transit; the end of the period. A dwell
    // includes the ramp into its preset.
    std::array<WavePoint, 5> points{};
};

// RecomputeWaveform for the pair `sequence` ("A-B" ...). Letters that name
// no preset leave their fields 0.
WaveformModel RecomputeWaveform(const WaveformTables& tables, const QString& sequence);

// The points P0..P4 from the model's other fields.
void UpdateWavePoints(WaveformModel& model);
