#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "programs/program_file.h"
#include "programs/program_runner.h"

class BenchEvents;
class Supply;

// The bench's one program at a time, as the GUI, the service and the command
// server see it: loaded from a file, run over the bench's supplies, its
// progress kept (through `keep`) while it runs so that a run cut short by a
// crash or a power loss can be reported and resumed, by the operator only.
class BenchPrograms : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<QList<Supply*>()> supplies;                  // the bench's supplies now
        std::function<void(const QString& value)> keep;            // stores the progress text
        std::function<std::optional<QString>()> kept;              // the progress text stored
        QString recordDir;                                         // where the run's copy goes; empty: none
    };
    BenchPrograms(BenchEvents* events, Hooks hooks, QObject* parent = nullptr);

    // Reads and checks a program file; the reason when refused. A running
    // program is not replaced.
    QString load(const QString& path);
    QString loadText(const QByteArray& text, const QString& path);
    bool loaded() const { return program_.has_value(); }
    const std::optional<Program>& program() const { return program_; }
    QString path() const { return path_; }

    QString run();
    QString pause();
    QString resume();
    QString stop(const QString& reason);
    // An alarm switched these supplies off.
    void stopFor(const QStringList& supplies, const QString& reason) { runner_.stopFor(supplies, reason); }

    // "RUNNING,2,1,12.5": state, step, cycle, seconds left of the step
    // (the whole program's: its furthest-behind supply). For one supply its own.
    QString statusLine() const;
    std::optional<QString> statusLine(const QString& supply) const;

    // A run the store says was cut short: "burn-in 12 V" at step 3, cycle 1,
    // 2027-01-04 02:00:00 (empty when none). Resuming goes on from there with
    // the time the step had left.
    QString interrupted() const;
    QString resumeInterrupted();

    ProgramRunner& runner() { return runner_; }
    const ProgramRunner& runner() const { return runner_; }

signals:
    void changed();

private:
    void keepProgress();
    void keepCopy();

    BenchEvents* events_;
    Hooks hooks_;
    ProgramRunner runner_;
    std::optional<Program> program_;
    QByteArray text_;
    QString path_;
    QTimer keepTimer_;
};
