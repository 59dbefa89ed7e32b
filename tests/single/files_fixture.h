#pragma once
// Tables for the table-file tests: a waveform and a step table as their
// grids show them.
#include "single/log/table_files.h"

#include <QFile>

// A file's whole content ("<missing>" when it cannot be read), and a file
// written whole.
inline QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool PutFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline WaveformFileTables SampleWaveform()
{
    WaveformFileTables t;
    t.voltageRow = {QStringLiteral("Voltage(V)"), QStringLiteral("12.5"), QStringLiteral("5"), QStringLiteral("0")};
    t.timeRow = {QStringLiteral("Time(S)"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("5")};
    t.transitTimes = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0"),
                      QStringLiteral("1"), QStringLiteral("20"), QStringLiteral("4")};
    t.run = QStringLiteral("A-C");
    return t;
}

// Twenty rows: an on step, an off step, an on step with 0 V, then empty rows.
inline StepTableContent SampleSteps()
{
    StepTableContent s;
    s.cycle = QStringLiteral("3");
    for (int i = 1; i <= StepFileRows; ++i)
        s.rows.append(StepFileRow{QString::number(i)});
    s.rows[0] = {"1", "12.5", "1.25", "0", "30", StepFileOnMarker};
    s.rows[1] = {"2", "5.0", "0.50", "2", "0", StepFileOffMarker};
    s.rows[2] = {"3", "0.0", "0.10", "1", "5", StepFileOnMarker};
    return s;
}
