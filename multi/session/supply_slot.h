#pragma once
#include <QList>
#include <QString>
#include <optional>

#include "common/log_buffer.h"

struct Record;

// The multi-supply console's samples: the live log's shape and sentinels
// (voltage -2 ends the data, -1 marks a pass without a reading).
using MultiSample = LogSample;

// What the console keeps about one roster row (one supply).
struct SupplySlot {
    QString ID;            // "00" .. "31"
    QString Remote_IP;     // empty when the row has none
    quint16 Remote_Port = 0; // 0 when the row has none (or an unusable one)
    QString Location;
    bool Connect = false;  // polled
    bool Visible = false;  // shown as a thumbnail
    QString Description;
    float RatedC = 0;      // from "GALL"; 0 when not identified
    float RatedV = 0;
    LogBuffer Samples;     // index 0 newest
    float MaxV = 0, MinV = 0;
    float MaxC = 0, MinC = 0;
    float MaxW = 0, MinW = 0;
    qint32 MaxT = 0, MinT = 0;
    qint16 VulValue = 0;   // whole volts; 0 when not identified
    // Poll outcomes since the console opened (or the slot joined polling).
    int Polls = 0;         // passes that asked it
    int MissedPolls = 0;   // of those, passes without a reading
    int MissedInRow = 0;   // passes without a reading since its last one
};

// How a slot answers its polls: a supply that misses now and then (late,
// busy) is told apart from one that has stopped answering.
enum class SlotHealth { Answering, Late, Silent };
// Silent once this many passes in a row brought no reading.
inline constexpr int SilentAfterMissedPolls = 3;
SlotHealth HealthOf(const SupplySlot& slot);
// Counts a pass's outcome for the slot.
void CountPoll(SupplySlot& slot, bool gotReading);
// "ID 03: answering; 2 of 40 passes without a reading" and the like.
QString SlotHealthText(const SupplySlot& slot);

// The slot index a roster ID maps to: exactly two digits "00" .. "31";
// nothing for any other ID (such rows are ignored).
std::optional<int> SlotIndexForId(const QString& id);

// A MultiPS row that fills a slot.
struct RosterEntry {
    int slot = 0;
    const Record* row = nullptr; // into the list given to RosterEntries
};
// The roster walk: in table order, every row whose ID names a slot, the
// first row of each ID only (a later row with the same ID is ignored).
QList<RosterEntry> RosterEntries(const QList<Record>& rows);

// The slot's ID text for an index ("00" .. "31").
QString SlotId(int index);

// A supply port a slot can use: 1 .. 65535 (the store keeps the number whole).
bool IsUsablePort(qint64 port);

// The port a roster port cell or field holds: the number when the text is
// only decimal digits (blanks around it ignored) naming a usable port;
// nothing otherwise.
std::optional<quint16> PortFromText(const QString& text);

// Why a roster row's stored port cannot be used ("ID 05: port 70000 is out
// of range ..."); empty when the port is usable or the row has none.
QString RosterPortProblem(const Record& row);

// A slot is sent anything only with a strict dotted IPv4 address and a
// usable port: it never borrows another slot's address or port.
bool HasUsableAddress(const SupplySlot& slot);

// Copies the roster fields of a MultiPS row into a slot (ID, address, port,
// location, description, flags and the chart scales). A missing text reads
// as empty; a missing or unusable port as 0.
void CopyRosterRow(const Record& row, SupplySlot& slot);

// The rated values a "GALL" reply gives the multi-supply console.
struct MultiRating {
    float ratedV = 0;
    float ratedC = 0;
    qint16 vulValue = 0; // whole volts, halves to the even number
};
// A reply of 5 characters or fewer gives zeros; otherwise DecodeGall's range
// digit selects the rating and its voltage limit gives the whole volts.
MultiRating RatingFromGall(const QString& reply);
