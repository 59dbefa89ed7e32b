#pragma once
#include <QString>

class RecordSet;

// Where the single-supply console reaches its supply: the transport and the
// addresses of the UDP link. The session owns one value of it; it is read
// from and written to the store only here.
struct LinkSettings {
    int linkMode = 1; // 0 serial port, 1 Ethernet (UDP)
    // Device of the serial port chosen for an "Apply"; empty keeps the
    // device the link has. Not stored: the serial probe finds it.
    QString serialDevice;
    QString remoteIp;
    quint16 remotePort = 4001;
    QString localIp;
    quint16 localPort = 6008;
};

// The stored settings; a missing one is added with its default. The default
// remote address derives from `localIpForDefault`, the default local address
// is `firstLocalAddress`.
LinkSettings LoadLinkSettings(RecordSet& sys, const QString& localIpForDefault, const QString& firstLocalAddress);

// Stores the link mode, and each address field of `wanted` that differs from
// `stored`.
void SaveLinkSettings(RecordSet& sys, const LinkSettings& stored, const LinkSettings& wanted);

// The "Port Setup" dialog's part of the settings, as stored (texts), with
// nothing added: the remote address (empty when none) and port ("4001").
struct PortSetupTexts {
    QString remoteIp;
    QString remotePort;
};
PortSetupTexts StoredPortSetup(RecordSet& sys);
// Stores the dialog's values while no console is open to apply them.
void SavePortSetup(RecordSet& sys, int linkMode, const QString& remoteIp, const QString& remotePort);

// The default remote address: the local address with its last component
// replaced by a fixed host number, or a fixed address without one.
QString DefaultRemoteIp(const QString& localIp);

// A port number box: 0 to 65535 (0 lets the system choose a free local
// port). False, leaving `port` alone, for anything else.
bool ParsePortText(const QString& text, quint16* port);
