#pragma once
#include <QString>

// The safety actions an alarm asks for, carried out by the consoles' sessions
// through the same exchange lock as the operator's own switch.
class AlarmActions {
public:
    virtual ~AlarmActions() = default;
    // "SOUT" "0" to the supply of that name, when it is one of this console's.
    virtual void switchOutputOff(const QString& supply) = 0;
    // Every supply of this console off.
    virtual void switchAllOutputsOff() = 0;
};
