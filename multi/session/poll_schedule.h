#pragma once
#include <QString>
#include <QStringList>

#include "multi/session/supply_slot.h"

// The sample periods offered in CmbSample, in order (the first two with two
// leading blanks); entry 1 ("  6S") is chosen when the console opens.
QStringList SamplePeriodEntries();
inline constexpr int DefaultSamplePeriodEntry = 1;

// The period an entry's text gives, in whole seconds, at least 1: a period
// of 0 or less (unreadable text) would poll without pause.
int SamplePeriodFromText(const QString& text);

// The entry whose period equals `seconds`; the default entry when none does
// or the period is below 1.
int SamplePeriodEntryFor(int seconds);

// The timer's next interval after a pass that started `elapsedMs` ago: the
// rest of the period, never less than a fifth of it and never more than the
// period, less 30 ms; at least 1 ms.
int NextPollIntervalMs(int periodSeconds, qint64 elapsedMs);

// The slots one pass visits, in order: every connected slot 0..31.
QList<int> PollPassPlan(const SupplySlot* roster, int count);

// The sample a "GETD" reply gives: the reading when characters 11-12 are
// "OK" and both fields are digits; (-1, -1) otherwise.
MultiSample SampleFromGetd(const QString& reply);

// The digit panel text of a slot: ID "_" voltage "V_" current "A". Only -1
// is blanked ("    "); voltage "0.00" padded to 5 on the left; current
// "0.000", padded to 5 when above 0.
QString DigitPanelText(const QString& id, const MultiSample& newest);
