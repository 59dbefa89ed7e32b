#pragma once
// What a simulated supply received, as the step and waveform tests read it.
#include <QStringList>

// The lines other than the poll's "GETD".
inline QStringList WithoutPolls(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (line != QLatin1String("GETD"))
            out << line;
    return out;
}
