#pragma once
#include <QStringList>

// Application-wide state shared by the main window and the consoles.
struct SharedState {
    // 0 serial port, 1 Ethernet; stored as the SYS setting "UsbPort".
    qint16 LinkMode = 1;
    bool MainFrmOpen = false;
    bool MultiFrmOpen = false;
    // Serial device paths offered besides the machine's own serial ports
    // (for example the simulated supply's pseudo-terminal).
    QStringList serialDevices;
};
