#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>

#include "common/bench_events.h"
#include "link/closing_signal.h"
#include "link/command_set.h"
#include "sessions/console_session.h"
#include "link/gathered_exchange.h"
#include "link/multi_link.h"
#include "multi/session/slot_settings.h"
#include "multi/session/pass_mode.h"
#include "multi/session/scale_choice.h"
#include "multi/session/supply_pacing.h"
#include "multi/session/supply_slot.h"
#include "store/settings_keys.h"
#include "store/store.h"

class Supply;
class SlotSupply;
struct SharedState;

// The multi-supply console's roster and link, without widgets: the slots of
// the 32 roster rows, the one socket aimed at each supply in turn, the
// exchange lock, the poll timer and the sequences that talk to the supplies
// (identification, the poll pass, setpoints, "All outputs off", goodbye).
//
// One exchange at a time: every aim + send + wait runs under the exchange
// lock, and the reply buffer is emptied just before each send, so a reply
// that comes late is never taken for the next supply's. A slot without a
// strict dotted IPv4 address and a usable port is sent nothing.
//
// Lifetime (ConsoleSession): made by create() and shared; the window holds it
// too and abandons it when it goes.
class MultiSession : public ConsoleSession {
    Q_OBJECT
public:
    static std::shared_ptr<MultiSession> create(Store& store, SharedState& shared, ClosingSignal* closing);
    ~MultiSession() override;

    // --- link ---
    MultiLink& link() { return link_; }
    ExchangeLock& exchangeLock() { return link_.exchangeLock(); }
    // The local port the socket binds to (4001; the service takes it from
    // its command line, tests use 0, any free port). Set before openSocket().
    quint16 localPort() const { return localPort_; }
    void setLocalPort(quint16 port) { localPort_ = port; }
    // Binds the socket on localPort(); false when the port cannot be had.
    bool openSocket();
    bool socketOpen() const { return link_.udp().isOpen(); }

    // --- tasks ---
    QTimer& TimerGETD() { return pollTimer_; }
    bool passRunning() const { return passRunning_; }

    // --- state ---
    // The live slots: only polling, the roster sequences and the setters
    // below change them (a loaded group log is shown from slots of its own).
    const SupplySlot& slot(int i) const { return slots_[size_t(i)]; }
    // All 32 slots in roster order, to read as one roster (group logs).
    const SupplySlot* roster() const { return slots_.data(); }
    // For benchmarks only: the slots to fill with a synthetic roster (or a
    // group log) without a bench of supplies.
    std::array<SupplySlot, MaxSupplies + 1>& syntheticRoster() { return slots_; }
    // Slot i through the supply interface.
    SlotSupply& supply(int i) { return *supplies_[size_t(i)]; }
    // Every slot, in roster order.
    QList<Supply*> supplies() const;
    // The slot's latest poll as numbers, with its reply's time.
    const SupplyReading& latestReading(int i) const { return latest_[size_t(i)]; }
    // Output and setpoints as last set (or identified), per slot.
    const SlotSettings& settings(int i) const { return settings_[size_t(i)]; }
    // Roster rows polled, as the last roster read or set-up counted them.
    qint16 connectCount() const { return connectCount_; }
    // The roster rows the last LoadRoster could not use as they are stored
    // (a port out of range), one line each naming the slot.
    const QStringList& rosterProblems() const { return rosterProblems_; }
    qint32 samplePeriod() const { return samplePeriod_; } // seconds; 0 before the first choice
    // The console is going: no new pass starts, the poll timer is stopped.
    // SayGoodbye() and abandon() set it too.
    bool unloading() const { return unloading_; }
    void beginUnloading();
    // Passes completed since the console opened.
    int passes() const { return passes_; }
    // How long the last completed pass took, milliseconds.
    qint64 lastPassMs() const { return lastPassMs_; }

    Store& store() { return store_; }

    // --- sequences ---
    // Reads MultiPS into the slots (rows mapped by ID "00".."31", others
    // ignored) and identifies every connected supply with "GALL". Awaits the
    // exchange lock; the poll timer is off while it runs.
    QCoro::Task<void> LoadRoster();
    // One poll pass over the connected slots (TimerGETD_Timer). A pass that
    // falls due while one runs is skipped.
    QCoro::Task<void> PollSupplies();
    // Live polling: off while a stored log or a file is shown and while the
    // group-log dialog is up. Switching it off ends a running pass at its
    // next step; StopPolling() returns once no exchange of it is in flight,
    // so no live reading lands in the slots afterwards.
    bool pollingOn() const { return pollingOn_; }
    QCoro::Task<void> StopPolling();
    // Polling on again from the next tick of the poll timer.
    void StartPolling();
    // Polling on again with a pass at once (it re-arms the timer itself).
    void ResumePolling();
    // A new sample period (CmbSample_Click): the next pass comes almost at
    // once and re-arms the timer itself.
    void setSamplePeriod(int seconds);
    // One by one, or all at once (GETD to every connected supply back to
    // back, one shared reply window, each supply paced on its own); from
    // the next pass on. All at once falls back to one by one while two
    // connected slots share an address and port (sharedAddressFound).
    void setPassMode(PassMode mode);
    PassMode passMode() const { return passMode_; }
    const ConcurrentPassFigures& lastConcurrentPass() const { return lastConcurrent_; }
    const GatherDrops& passDrops() const { return gather_.drops(); }
    // A roster row's address was edited: the next exchange with the slot
    // goes there.
    void setSlotAddress(int slot, const QString& ip, quint16 port);
    // Keeps a family's chart range in the slot's roster row and the slot;
    // when the store refuses the row the slot keeps the range it had.
    StoreResult storeSlotScale(int slot, ScaleFamily family, double max, double min);
    // Sends a setpoint line to one slot, once the lock is free.
    QCoro::Task<void> SendSetpoint(int slot, QString command, QString parameter);
    // Takes over Description, Connect and Visible of every roster row (the
    // connect set-up's "Close"); a slot that is not connected starts its
    // buffer afresh. Returns the first visible slot, or -1.
    QCoro::Task<int> ApplyRosterFlags();
    // One command line to a connected slot, once the lock is free, at least
    // the pacing's spacing after the slot's previous command; the reply (empty
    // when none came or nothing could be sent).
    QCoro::Task<QString> SendLine(int slot, QString command, QString parameter, int minLength, float timeout);
    // "SOUT" to one slot, once the lock is free; true when it answered "OK".
    QCoro::Task<bool> SendOutput(int slot, bool on);
    // "SOUT" "0" to every connected supply in slot order; returns the IDs of
    // those that did not answer "OK". With `announce`, each supply first
    // tells whatever drives it (a bench program stops there).
    QCoro::Task<QStringList> AllOutputsOff(QString announce = {});
    // Stops polling, lets the running exchange finish, then "ENDS" to every
    // connected supply.
    QCoro::Task<void> SayGoodbye();
    // Stops polling and ends every pending wait: the window is going.
    void abandon() override;

signals:
    // One slot's newest sample was written.
    void slotPolled(int slot);
    // A setpoint went to a slot (index 0 voltage, 1 current; the value sent).
    void setpointSent(int slot, int index, float value);
    // All at once was chosen, but these connected slots share an address and
    // port (SharedAddressText): the bench is polled one by one meanwhile.
    void sharedAddressFound(const QString& ids);
    // A pass has finished (the panels are redrawn).
    void passDone();
    void rosterLoaded();

private:
    MultiSession(Store& store, SharedState& shared, ClosingSignal* closing);
    // Aims at the slot and exchanges one line; the caller holds the lock.
    // Nothing is sent (and nothing waited) for a slot without a usable
    // address: the reply is empty.
    QCoro::Task<QString> exchangeWith(int slot, QString command, QString parameter, ExchangeTiming timing);
    void timerFired();
    // What the bench's listeners hear about a slot; nothing when nobody listens.
    // `timeMs`: when the reply came (or the wait for it ended).
    void reportReading(int slot, const MultiSample& sample, qint64 timeMs);
    void reportEvent(int slot, const QString& name, const QString& detail);
    void describeSlot(int slot);
    // The pass with every supply at once, under the lock; false when the
    // bench is polled one by one.
    QCoro::Task<bool> pollAllAtOnce();
    bool stopping() const { return closing() || unloading_; }

    Store& store_;
    SharedState& shared_;
    MultiLink link_;
    GatheredExchange gather_{&link_.udp()};
    SupplyPacing pacing_;
    PassMode passMode_ = PassMode::OneByOne;
    QString sharedAddresses_;
    ConcurrentPassFigures lastConcurrent_;
    QTimer pollTimer_;
    qint16 connectCount_ = 0;
    QStringList rosterProblems_;
    qint32 samplePeriod_ = 0;
    bool pollingOn_ = true;
    bool passRunning_ = false;
    int passes_ = 0;
    qint64 lastPassMs_ = 0;
    quint16 localPort_ = DefaultMultiLocalPort;
    std::array<SlotSettings, MaxSupplies> settings_{};
    bool unloading_ = false;
    std::array<SupplyReading, MaxSupplies> latest_{};
    std::array<SlotSupply*, MaxSupplies> supplies_{}; // children
    std::array<SupplySlot, MaxSupplies + 1> slots_; // 0..31 used
};

using MultiSessionPtr = std::shared_ptr<MultiSession>;
