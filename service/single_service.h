#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>

#include "service/bench_alarms.h"
#include "single/session/single_console.h"
#include "single/session/supply_session.h"
#include "store/shared_state.h"

class BenchEvents;
class Store;
class StepRunner;

// The single-supply console's supply without a window: the session loads
// the link settings from the store, opens the link (the serial probe runs as
// in the console), identifies the supply at address 00 and polls it on its
// own timer; every reading and event goes to the bench's hub (the recorder
// listens there). With a step program, the store's step table is started
// with the session's active preset once the supply is first identified; one
// log line per step and one at the program's end, after which the supply is
// still polled. The store's alarm rules are evaluated on every poll (the
// bench's alarms): link and alarm transitions go to the bench's events and
// the log, and a safety action switches the output off, stopping the step
// program first.
class SingleService : public QObject {
    Q_OBJECT
public:
    struct Program {
        bool run = false;
        int cycles = 1; // 0: endless
    };

    SingleService(Store& store, BenchEvents& events, Program program, QObject* parent = nullptr);
    ~SingleService() override;

    // Serial devices offered besides the machine's own (a simulator's
    // pseudo-terminal), as the GUI's --serial-device; before start().
    void setSerialDevices(const QStringList& devices) { shared_.serialDevices = devices; }
    // Loads the link and identifies the supply; started() follows once the
    // first identification has finished (whether a supply answered or not:
    // the link identifies it again when it replies later).
    void start();
    // Reads the link settings from the store again; when they changed, the
    // link is switched to them and the supply identified again. Refused
    // while the step program runs (it holds the link's "Apply").
    void reload();
    // Stops the step program (nothing is sent for it), says "ENDS" to an
    // identified supply as the console's shut-down does, then stopped().
    void stop();

    SingleConsole& console() { return *console_; }
    SupplySession& session() { return console_->session(); }
    SessionPtr sessionPtr() const { return console_->sessionPtr(); }
    StepRunner& steps() { return console_->steps(); }
    BenchAlarms& alarms() { return *alarms_; }

signals:
    void started();
    void stopped();

private:
    QCoro::Task<void> loadAndIdentify();
    QCoro::Task<void> shutDown();
    void onIdentified(bool ok);
    void onStepShown(int step);
    QString linkText() const;

    void onLinkChanged(int supply);

    SharedState shared_;
    // The alarms outlive the console that feeds them.
    std::unique_ptr<BenchAlarms> alarms_;
    std::unique_ptr<SingleConsole> console_;
    // Shorthands of the console's.
    SessionPtr session_;
    StepRunner* steps_ = nullptr;
    Program program_;
    bool programStarted_ = false;
    bool stopping_ = false;
    int cycle_ = 0;
    QElapsedTimer watchdogPetted_;
    static constexpr int WatchdogPetIntervalMs = 5000;
};
