#pragma once
// The step tables the crash-safety helper saves, one per generation: every
// row of a generation carries its number, so a table read back after a crash
// shows whether it is one generation whole.
#include "single/session/step_table.h"

inline StepRows CrashGeneration(int generation)
{
    StepRows rows;
    for (int n = 1; n <= StepRowCount; ++n) {
        StepRow row;
        row[StepNumberColumn] = QString::number(n);
        row[VoltageColumn] = FormatStepCell(VoltageColumn, float((generation * 7 + n) % 1500 + 1) / 100.0f);
        row[CurrentColumn] = FormatStepCell(CurrentColumn, float((generation + n) % 400 + 1) / 100.0f);
        row[MinuteColumn] = QString::number(generation % 60);
        row[SecondColumn] = QString::number((generation / 60 + n) % 60);
        row[OutputColumn] = (generation + n) % 2 ? OutputOnMarker : OutputOffMarker;
        rows << row;
    }
    return rows;
}

#include "multi/session/group_log.h"

// The group log the helper saves under the name CrashGroupName, one per
// generation: its period, texts and every sample carry the generation.
inline constexpr char CrashGroupName[] = "Crash";

inline GroupLog CrashGroupLog(int generation)
{
    GroupLog log;
    log.period = generation % 900 + 1;
    for (int slot : {0, 5, 31}) {
        GroupLogBlock block;
        block.slot = slot;
        block.location = QStringLiteral("Rack %1").arg(generation);
        block.description = QStringLiteral("generation %1 slot %2").arg(generation).arg(slot);
        for (int i = 0; i < 600; ++i)
            block.samples.append(MultiSample{float((generation * 3 + i) % 1600) / 100.0f,
                                             float((generation + i + slot) % 5000) / 1000.0f});
        log.blocks.append(block);
    }
    return log;
}

inline bool SameGroupLog(const GroupLog& a, const GroupLog& b)
{
    if (a.period != b.period || a.blocks.size() != b.blocks.size())
        return false;
    for (qsizetype k = 0; k < a.blocks.size(); ++k) {
        const GroupLogBlock& x = a.blocks[k];
        const GroupLogBlock& y = b.blocks[k];
        if (x.slot != y.slot || x.location != y.location || x.description != y.description
            || x.samples.size() != y.samples.size())
            return false;
        for (qsizetype i = 0; i < x.samples.size(); ++i)
            if (x.samples[i].voltage != y.samples[i].voltage || x.samples[i].current != y.samples[i].current)
                return false;
    }
    return true;
}
