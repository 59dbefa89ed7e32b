#pragma once
// What a simulated supply received, as the step and waveform tests read it,
// and the lines it leaves unanswered.
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTest>

#include "sim/sim_endpoint.h"

// The lines other than the poll's "GETD".
inline QStringList WithoutPolls(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (line != QLatin1String("GETD"))
            out << line;
    return out;
}

// The supply leaves lines unanswered as `unanswered` says: per mnemonic, how
// many of its next lines get no reply. The map must outlive the supply.
inline void LeaveUnanswered(SimEndpoint& supply, QHash<QString, int>& unanswered)
{
    QObject::connect(&supply, &SimEndpoint::lineReceived, &supply, [&supply, &unanswered](const QString& line) {
        const QString mnemonic = line.left(4);
        const bool silent = unanswered.value(mnemonic) > 0;
        if (silent)
            --unanswered[mnemonic];
        supply.faults().silent = silent;
    });
}

// The lines received since `from`, from the first one starting with
// `firstMnemonic` on.
inline QStringList LinesFrom(const SimEndpoint& supply, int from, const QString& firstMnemonic)
{
    const QStringList all = supply.received().mid(from);
    for (int i = 0; i < all.size(); ++i)
        if (all[i].startsWith(firstMnemonic))
            return all.mid(i);
    return {};
}

// Waits until `last` was received after `from` and a poll followed it (the
// sequence has ended and the poll is back).
inline bool WaitSequenceEnd(const SimEndpoint& supply, int from, const QString& last, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            const QStringList lines = supply.received().mid(from);
            const int at = int(lines.lastIndexOf(last));
            return at >= 0 && lines.mid(at).contains(QStringLiteral("GETD"));
        },
        timeoutMs);
}

// Each "SETD" after the first has a poll's "GETD" before it since the one
// before: every step went out in a poll tick of its own.
inline bool PollBetweenSetpoints(const QStringList& lines)
{
    int lastSetd = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("SETD")))
            continue;
        if (lastSetd >= 0 && !lines.mid(lastSetd, i - lastSetd).contains(QLatin1String("GETD")))
            return false;
        lastSetd = i;
    }
    return true;
}
