#pragma once
#include "link/command_set.h"
#include "single/session/waveform_tables.h"

#include <QList>
#include <QString>

// The uploads of the waveform tables as plain lists of exchanges.

inline constexpr int PresetTable = 0;  // CmdSDLT(0): voltages and dwell times
inline constexpr int TransitTable = 1; // CmdSDLT(1): transit times

// Pause before an upload's first exchange, after the poll is stopped.
inline constexpr float UploadStartPause = 0.2f;
// "Run": pause before the uploads, and between the two uploads.
inline constexpr float RunStartPause = 0.2f;
inline constexpr float RunBetweenUploadsPause = 0.1f;

// What a 3-character reply to an upload exchange confirms.
enum class UploadItem { TransitTime, PresetVoltage, DwellTime };

struct PlannedExchange {
    QString command;
    QString parameter;
    ExchangeTiming timing; // its pause comes before the first send only
    UploadItem item;
    int index = 0;   // transit 0..5 or preset 0..2
    float value = 0; // the value the supply takes on a good reply
};

// The exchanges of one table's upload, in order:
//   transits: "SDLT" k + the time k as "00", for k = 0..5;
//   presets: for i = 0..2, "VOLT" i + volts x100 as "0000", then "SSWT"
//   i + the dwell as "000".
// A transit A-C of 7 s is "SDLT" "207"; preset B at 12.5 V "VOLT" "11250";
// preset C with 30 s dwell "SSWT" "2030".
QList<PlannedExchange> UploadPlan(int table, const WaveformTables& tables);

// An upload exchange is sent again, once, unless its reply is exactly 3
// characters long; only such a reply updates the remembered value.
bool UploadAccepted(const QString& reply);

// Sum of the pauses of an upload (its start pause included), in seconds.
float UploadPauseSeconds(const QList<PlannedExchange>& plan);
