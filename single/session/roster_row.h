#pragma once
#include <QString>

class RecordSet;

// Where the console reaches its supply, to find the supply's MultiPS row.
struct RosterKey {
    QString remoteIp;     // the address the console's socket is aimed at
    quint16 remotePort = 0;
    bool ethernet = false; // the console talks over Ethernet (else serial)
    QString addressText;  // the address box's text ("00".."31")
};

// Makes the supply's MultiPS row current: over Ethernet the row whose
// Remote_IP and Remote_Port are the console's remote address and port;
// otherwise, or when there is none, the row whose Remote_IP is the address
// box's text. False when neither exists.
bool FindRosterRow(RecordSet& roster, const RosterKey& key);
