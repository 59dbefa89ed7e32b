#pragma once
#include <QStringList>

class AlarmEngine;
class BenchEvents;

// Application-wide state shared by the main window and the consoles.
struct SharedState {
    // 0 serial port, 1 Ethernet; stored as the SYS setting "UsbPort".
    qint16 LinkMode = 1;
    bool MainFrmOpen = false;
    bool MultiFrmOpen = false;
    // Serial device paths offered besides the machine's own serial ports
    // (for example the simulated supply's pseudo-terminal).
    QStringList serialDevices;
    // Where the consoles report readings and events (null: nobody listens).
    BenchEvents* events = nullptr;
    // The bench's alarm engine, fed by the consoles (null: no alarms).
    AlarmEngine* alarms = nullptr;
};
