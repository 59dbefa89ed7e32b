#pragma once
#include <QObject>
#include <QTimer>

#include <array>

#include "multi/session/multi_session.h"
#include "service/bench_alarms.h"
#include "store/shared_state.h"

class BenchEvents;
class Store;

// The multi-supply bench without a window: the store's roster identified,
// then polled at the sample period, every reading and event going to the
// bench's hub (the recorder listens there), every poll evaluated by the
// bench's alarms. Logs each supply's first reply, one line per change of a
// supply's link state (as the alarm engine tracks it) and a summary every
// hour; pets the systemd watchdog after each pass.
class BenchService : public QObject {
    Q_OBJECT
public:
    BenchService(Store& store, BenchEvents& events, int samplePeriod, quint16 localPort, QObject* parent = nullptr);
    ~BenchService() override;

    // Binds the bench's local port; false (with the reason) when it cannot
    // be had. Then identifies the roster and starts polling; started()
    // follows once the roster is loaded.
    bool start(QString* error);
    // Reads the roster and the alarm rules again and goes on polling at
    // `samplePeriod`; the pass in flight finishes first, the recording goes
    // on throughout.
    void reload(int samplePeriod);
    // Lets the pass in flight finish, says "ENDS" to every connected
    // supply, then stopped().
    void stop();

    MultiSession& session() { return *session_; }
    MultiSessionPtr sessionPtr() const { return session_; }
    BenchAlarms& alarms() { return *alarms_; }
    int connectedCount() const;
    static constexpr int SummaryIntervalMs = 3600 * 1000;

signals:
    void started();
    void stopped();

private:
    QCoro::Task<void> loadAndPoll(int samplePeriod);
    void checkPassLength();
    QCoro::Task<void> goodbye();
    void onSlotPolled(int slot);
    void onLinkChanged(int supply);
    void logSummary();

    Store& store_;
    SharedState shared_;
    MultiSessionPtr session_;
    quint16 localPort_;
    int samplePeriod_;
    bool stopping_ = false;
    std::unique_ptr<BenchAlarms> alarms_;
    // Per slot: its first reply (or its link's first change) is logged.
    std::array<bool, MaxSupplies> announced_{};
    QTimer summaryTimer_;
    int summaryPasses_ = 0;
    // A pass longer than the sample period is logged once per roster load.
    bool passLengthWarned_ = false;
};
