#pragma once
#include <QString>
#include <QStringList>

// The safety actions an alarm asks for, carried out by the consoles' sessions
// through the same exchange lock as the operator's own switch. Each console
// tells the engine how every "SOUT" "0" it sent was answered
// (AlarmEngine::outputOffAnswered); a reading of the supply then confirms it.
class AlarmActions {
public:
    virtual ~AlarmActions() = default;
    // "SOUT" "0" to the supply of that name; false when it is not one of
    // this console's (nothing is sent).
    virtual bool switchOutputOff(const QString& supply) = 0;
    // Every supply of this console off; the names of those it was sent to.
    virtual QStringList switchAllOutputsOff() = 0;
};
