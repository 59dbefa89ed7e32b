#pragma once
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

#include "remote/bench_control.h"
#include "remote/scpi_errors.h"
#include "remote/scpi_parser.h"

// Who may do what on the command server.
struct ScpiAccess {
    bool readOnly = false; // every setting command is refused (-203)
    QString token;         // when set, a client must send SYST:AUTH "token" first
};

// The answer to *IDN?: maker, model, serial number (the host), version.
struct ScpiIdentity {
    QString maker;
    QString model;
    QString serial;
    QString version;
};

// One client's command interpreter: its error queue, whether it has
// authenticated, and the header path that ";" continues. Lines run one at a
// time, in order; a setting command ends once its console has sent it (or
// refused it), so *OPC? answers 1 at once.
class ScpiInterpreter {
public:
    ScpiInterpreter(BenchControl& bench, ScpiAccess access, ScpiIdentity identity);

    // Runs one line (without its LF). A line holding a query gets exactly
    // one answer line: the queries' answers joined by ";", or, when a
    // command of it failed, the first error as ERROR: -113,"Undefined
    // header" (never a value). A line without a query gets none.
    QCoro::Task<std::optional<QString>> execute(QString line);
    // A line too long to keep was dropped up to its LF: -223 queued, and the
    // error answer when it held a query.
    std::optional<QString> dropOverlongLine(bool heldQuery);

    ScpiErrorQueue& errors() { return errors_; }
    bool authenticated() const { return authenticated_; }

    // The answer line of a failed query line.
    static QString ErrorAnswer(const ScpiFault& fault);

private:
    struct Outcome {
        QList<ScpiFault> faults; // every problem, in order
        bool stop = false;       // the line goes no further
        QString answer;
    };
    // An outcome whose one fault ends the line.
    static Outcome Stop(const ScpiFault& fault);
    enum class Setting { Voltage, Current, Output };
    QCoro::Task<Outcome> run(ScpiCommand command);
    // SOUR:VOLT, SOUR:CURR, OUTP: a value, then a channel list.
    QCoro::Task<Outcome> runSetting(ScpiCommand command, Setting what);
    QCoro::Task<Outcome> runAllOutputsOff(ScpiCommand command);
    Outcome authenticate(const ScpiCommand& command);
    QString measure(const QStringList& supplies, int quantity) const;
    QString setpoints(const QStringList& supplies, Setpoint which) const;

    BenchControl& bench_;
    ScpiAccess access_;
    ScpiIdentity identity_;
    ScpiErrorQueue errors_;
    bool authenticated_ = false;
    QStringList path_; // the header path a following ";" command starts from
};
