#pragma once
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

class SingleLink;

// One entry of the serial port list: "Com" + number, and the device it stands for.
struct SerialPortEntry {
    int number = 0;     // 1 to 32
    QString name;       // "Com" + number, as the list shows it
    QString devicePath; // shown to the operator beside the entry
};

constexpr int MaxSerialPorts = 32;

// The devices behind the numbers 1, 2, ...: the machine's serial ports sorted
// by name, then `extraDevicePaths` (e.g. a simulated supply's pseudo-terminal);
// at most 32.
QStringList SerialDeviceCandidates(const QStringList &extraDevicePaths);

// The numbered entries whose device opens (it is closed again at once).
// Devices that do not open are left out; the others keep their number.
// Close the console's own port first: a device it holds does not open twice.
QList<SerialPortEntry> ListSerialPorts(const QStringList &extraDevicePaths);

// Finds the entry whose supply answers: from the last entry to the first,
// selects it on the link's serial port and exchanges "GETD" (minimum 13,
// time-out 0.2 s) through SendCommand, over whatever LinkMode is then. The
// first reply containing "OK" chooses that entry; with no answer the last
// entry is chosen. Returns the index into `entries`, or -1 when the list is
// empty or the console started closing (nothing chosen then).
QCoro::Task<int> ProbeSerialPorts(SingleLink *link, QList<SerialPortEntry> entries);
