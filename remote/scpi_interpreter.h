#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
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

// Status bits of the questionable register (STAT:QUES) this server sets.
namespace ScpiStatus {
inline constexpr int LinkLost = 1 << 9;   // a supply of the bench lost its link
inline constexpr int AlarmOpen = 1 << 10; // an alarm is open
} // namespace ScpiStatus

// What every connection's interpreter shares: lines already read, each
// with its headers looked up (clients send the same few lines again and
// again, and the header path starts afresh on each line, so a line always
// reads the same), and measurement answers until the bench's next reading.
class ScpiShared {
public:
    struct Command {
        ScpiCommand command; // its nodes as resolved against the line's path
        int rule = -1;       // the header's rule; -1 for none
        ChannelList channels; // the last parameter when it is a channel list
        bool hasChannels = false;
        QString answerKey; // a measurement's, for the kept answers
    };
    struct Line {
        QList<Command> commands;
        ScpiFault fault;       // the line's syntax error, if any
        bool wantsAnswer = false;
    };
    std::shared_ptr<const Line> line(QByteArrayView text);

    // A measurement's answer made earlier for the same channels, while the
    // bench has had no reading since.
    const QByteArray* answer(const QString& key, quint64 generation);
    void keepAnswer(const QString& key, quint64 generation, QByteArray answer);

private:
    static constexpr int kKeptLines = 256;
    static constexpr qsizetype kLongestKeptLine = 512;
    struct Answer {
        quint64 generation = 0;
        QElapsedTimer made;
        QByteArray text;
    };
    QHash<QByteArray, std::shared_ptr<const Line>> lines_;
    QHash<QString, Answer> answers_;
};

// One client's command interpreter: its error queue, its status registers
// (standard event status and enable, service request enable, operation and
// questionable event and enable registers), and whether it has
// authenticated. Lines run one at a time, in order; the header path that
// ";" continues starts at the root on every line. A setting command ends
// once its console has sent it (or refused it), so *OPC? answers 1 at once.
class ScpiInterpreter {
public:
    ScpiInterpreter(BenchControl& bench, ScpiAccess access, ScpiIdentity identity,
                    std::shared_ptr<ScpiShared> shared = {});

    // A line being worked through, command by command.
    struct LineRun {
        std::shared_ptr<const ScpiShared::Line> line;
        int next = 0;
        int answered = 0;  // queries answered so far
        QByteArray answer; // their answers, joined by ";"
        bool stopped = false;
        ScpiFault first;   // the fault that stopped it
    };
    enum class Step {
        Done,  // the line is through: answer() has its answer line
        Yield, // the deadline passed: call advance() again later
        Wait,  // a setting must wait for its console: co_await runWaiting()
    };
    // Starts a line (without its LF; a CR before it is ignored).
    void begin(QByteArrayView line, LineRun* run);
    // Runs the commands that need no waiting, until the line is through, a
    // setting must wait, or `clock` has passed `deadlineNs`.
    Step advance(LineRun* run, const QElapsedTimer& clock, qint64 deadlineNs);
    // Runs the setting advance() stopped at. The run must outlive it.
    QCoro::Task<void> runWaiting(LineRun* run);
    // A line holding a query gets exactly one answer line: the queries'
    // answers joined by ";", or, when a command of it failed, the first
    // error as ERROR: -113,"Undefined header" (never a value). A line
    // without a query gets none.
    std::optional<QByteArray> answer(const LineRun& run) const;

    // All of a line at once.
    QCoro::Task<std::optional<QString>> execute(QString line);
    // A line too long to keep was dropped up to its LF: -223 queued, and the
    // error answer when it held a query.
    std::optional<QString> dropOverlongLine(bool heldQuery);

    ScpiErrorQueue& errors() { return errors_; }
    bool authenticated() const { return authenticated_; }
    // Wrong tokens sent on this connection.
    int authFailures() const { return authFailures_; }

    // The answer line of a failed query line.
    static QString ErrorAnswer(const ScpiFault& fault);

private:
    struct Outcome {
        QList<ScpiFault> faults; // every problem, in order
        bool stop = false;       // the line goes no further
        QByteArray answer;
    };
    static Outcome Stop(const ScpiFault& fault);
    enum class Setting { Voltage, Current, Output };
    // The checks every command passes first; a fault stops the line.
    ScpiFault admit(const ScpiShared::Command& c) const;
    Outcome runNow(const ScpiShared::Command& c, const LineRun& run);
    QCoro::Task<Outcome> runSetting(ScpiShared::Command c);
    QCoro::Task<Outcome> runValueSetting(ScpiShared::Command c, Setting what);
    QCoro::Task<Outcome> runAllOutputsOff(ScpiShared::Command c);
    void finish(LineRun* run, const ScpiShared::Command& c, Outcome outcome);
    Outcome authenticate(const ScpiCommand& command);
    Outcome measure(const ScpiShared::Command& c, int quantity);
    Outcome setpoints(const ScpiShared::Command& c, Setpoint which);
    Outcome outputs(const ScpiShared::Command& c);
    Outcome registerValue(const ScpiCommand& command, int* reg, int mask);
    void push(const ScpiFault& fault);
    // Latches the questionable events the bench shows now.
    void sampleStatus();
    int statusByte(const LineRun& run);

    BenchControl& bench_;
    ScpiAccess access_;
    ScpiIdentity identity_;
    std::shared_ptr<ScpiShared> shared_;
    ScpiErrorQueue errors_;
    bool authenticated_ = false;
    int authFailures_ = 0;
    int esr_ = 0; // standard event status
    int ese_ = 0;
    int sre_ = 0;
    int operEvent_ = 0;
    int operEnable_ = 0;
    int quesEvent_ = 0;
    int quesEnable_ = 0;
    int quesSeen_ = 0;         // the condition at the last sample
    quint64 linkLossesSeen_ = 0;
};
