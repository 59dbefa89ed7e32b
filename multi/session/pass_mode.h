#pragma once
#include <QString>
#include <QStringList>

#include "multi/session/supply_slot.h"

// How a poll pass asks the connected supplies: one after the other with a
// reply wait and a pause each, or all at once with one shared reply window.
// Stored in the SYS row PassMode as 0 or 1.
enum class PassMode : qint16 { OneByOne = 0, AllAtOnce = 1 };

// The PassMode row's text: exactly 0 or 1; a missing or any other value is
// one by one.
PassMode PassModeFromSetting(const QString& text);
QString PassModeSettingText(PassMode mode);
class Store;
// The pass mode the SYS row PassMode holds (one by one when it is missing).
PassMode StoredPassMode(Store& store);

// The entries of the pass control (CmbPassMode), index = PassMode.
QStringList PassModeEntries();

// CmbSample's list for a pass mode: "1S" and "2S" come first when all
// supplies are asked at once; one after the other a pass takes too long.
QStringList SamplePeriodEntriesFor(PassMode mode);
// The entry of `entries` whose period is `seconds`; the default period's
// entry ("  6S") when none is; -1 when that is missing too.
int SamplePeriodEntryIn(const QStringList& entries, int seconds);

// Connected slots that share an address and port (their replies could not
// be told apart), as "00 and 03 (127.0.0.1:4001)" phrases joined by "; ";
// empty when every connected slot with a usable address has its own.
QString SharedAddressText(const SupplySlot* roster, int count);

// What the last all-at-once pass took, for the benchmarks.
struct ConcurrentPassFigures {
    int asked = 0;    // supplies sent "GETD"
    int answered = 0; // of those, with a reply in the window
    qint64 firstSendToLastSampleUs = 0;
    qint64 replySpreadUs = 0; // latest reply less earliest, answered ones
};
