#pragma once
#include "single/session/supply_session.h"
#include "single/session/waveform_tables.h"

#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

class WaveformProgram;

// The waveform program's sequences with the supply. They take the session by
// shared pointer and the tables by value, so they never depend on the
// program living; results go back to the program through a guarded pointer
// (a null one is fine: nothing is handed back).
//
// A reply of exactly 3 characters is the only one that counts: it updates
// the remembered value in the session's identity (presetTable voltage,
// dwellTimes, transitTimes); any other reply is followed by one resend with
// the same parameter.

// CmdSDLT_Click(table) as an exclusive sequence: the poll stops, pause
// 0.2 s, the table's exchanges, the poll restarts.
QCoro::Task<void> UploadWaveformTable(SessionPtr session, int table, WaveformTables tables,
                                      QPointer<WaveformProgram> program);

// The preset table's upload from inside a poll tick (after a voltage
// setpoint): the tick holds the exchange lock already, so only the poll
// timer is stopped and set back to how it was.
QCoro::Task<void> UploadPresetsInTick(SessionPtr session, WaveformTables tables, QPointer<WaveformProgram> program);

// "Run": exclusive; pause 0.2 s, the preset upload, pause 0.1 s, the
// transit upload, "RUNP" + pair (and one resend). The program learns
// whether the supply accepted it.
QCoro::Task<void> RunWaveform(SessionPtr session, WaveformTables tables, QString pair,
                              QPointer<WaveformProgram> program);

// "Stop": exclusive; "STOP" + the pair "RUNP" started (and one resend).
QCoro::Task<void> StopWaveform(SessionPtr session, QString pair, QPointer<WaveformProgram> program);

// One table's upload (pause 0.2 s, then its exchanges); the caller holds the
// exchange lock and has stopped the poll. Returns the text TextSetVC(0) shows after a preset
// upload (the active preset's voltage cell as "0.0V"), empty otherwise.
QCoro::Task<QString> UploadTableLocked(SessionPtr session, int table, WaveformTables tables);
