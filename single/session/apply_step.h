#pragma once
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

#include "link/command_set.h"

// The link as a step application needs it: the pause-then-exchange of the
// command set's timings and a plain pause. Implemented over the supply
// session in the console, over a bare link in tests.
class StepLink {
public:
    virtual ~StepLink() = default;
    virtual QCoro::Task<QString> Exchange(QString command, QString parameter, ExchangeTiming timing) = 0;
    virtual QCoro::Task<void> WaitSeconds(float seconds) = 0;
};

// Set by "Stop": a step application under way sends nothing more.
struct StepRunToken {
    bool stopped = false;
};

// One step as it goes to the supply: the values already clamped to the limits.
struct StepCommand {
    QString presetIndex = QStringLiteral("0");
    float volts = 0;
    float amps = 0;
    bool outputOn = false;      // what the step wants
    bool outputShownOn = false; // the output state as the session last knew it
};

struct StepResult {
    bool setpointsTaken = false; // the last setpoint reply contained "OK"
    bool outputSwitched = false; // "SOUT" was sent and answered "OK"
    bool stopped = false;        // ended early by "Stop"
};

// ApplyStep: "SETD" (preset digit, V x100, C x1000), sent again once without
// "OK", then "VOLT" and "CURR" as a fall-back; then "SOUT" only when the
// output must change. Checks the token after every wait and sends nothing
// more once it is stopped.
QCoro::Task<StepResult> ApplyStep(std::shared_ptr<StepLink> link, StepCommand step,
                                  std::shared_ptr<const StepRunToken> token);
