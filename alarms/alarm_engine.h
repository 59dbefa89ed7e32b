#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <map>
#include <limits>
#include <vector>

#include "alarms/alarm_actions.h"
#include "alarms/alarm_rule.h"
#include "alarms/link_state.h"

class BenchEvents;

// An alarm goes active, may be acknowledged, and is cleared once its
// condition has ended (a latching alarm also needs the acknowledgement).
enum class AlarmState { Active, Acknowledged, Cleared };
QString AlarmStateName(AlarmState state); // "active", "acknowledged", "cleared"

struct AlarmTransition {
    AlarmState state = AlarmState::Active;
    qint64 timeMs = 0; // UTC milliseconds
    double value = 0;  // the rule's quantity then (volts, amperes, watts, V/A or %, seconds)
    QString by;        // who acknowledged (login name); empty otherwise
    QString reason;    // why a clearing came without its condition ending ("supply_removed")
};

struct Alarm {
    int id = 0;
    QString supply;
    int supplyHandle = -1;
    AlarmRule rule;
    AlarmState state = AlarmState::Active;
    bool conditionPresent = true;
    double lastValue = 0;
    QList<AlarmTransition> transitions; // the first one is the raise
    // The supplies its switch-off went to; while one of them has not
    // confirmed it, the alarm does not clear.
    QList<int> offTargets;

    qint64 raisedMs() const { return transitions.isEmpty() ? 0 : transitions.front().timeMs; }
    double raisedValue() const { return transitions.isEmpty() ? 0 : transitions.front().value; }
};

// The bench's alarm engine: one link state per supply, the rules that apply
// to each supply, and the alarms they raise. The consoles feed it every poll
// result; it reports link and alarm transitions as bench events and asks the
// registered consoles for the safety actions. Widget-free.
//
// Supplies are named as in recordings ("single", "slot-KK") and reached by a
// handle from supply(); evaluating a reading allocates nothing unless an
// alarm changes state.
class AlarmEngine : public QObject {
    Q_OBJECT
public:
    explicit AlarmEngine(QObject* parent = nullptr);
    ~AlarmEngine() override;

    void setEvents(BenchEvents* events);

    // Replaces the rules. An open alarm keeps going under the new rule of
    // its supply and name; one whose rule is gone ends as its condition would.
    void setRules(const QList<AlarmRule>& rules);
    const QList<AlarmRule>& rules() const { return rules_; }

    // The handle of a supply, registered on first use.
    int supply(const QString& name);
    int supplyCount() const { return int(supplies_.size()); }
    QString supplyName(int supply) const { return supplies_[size_t(supply)].name; }

    // --- what the consoles know besides the readings ---
    static constexpr double Unknown = std::numeric_limits<double>::quiet_NaN();
    // The setpoint the supply regulates to (Unknown when not known).
    void setSetpoint(int supply, double volts, double amps);
    // A program ramps the setpoint: deviation rules do not count meanwhile
    // (an open deviation alarm stays as it is; one not raised yet starts its
    // time again once the setpoint holds still).
    void setSetpointMoving(int supply, bool moving);
    // The program switched the output on or off (the operator, a step, an action).
    void setOutputIntent(int supply, bool on);
    bool outputIntentKnown(int supply) const { return supplies_[size_t(supply)].intentKnown; }
    // The supply reported its output state (identification).
    void observeOutput(int supply, bool on);
    // An identification's result (the single-supply console).
    void identification(int supply, bool found, qint64 nowMs);
    // One poll: `ok` false when no valid reply came.
    void reading(int supply, qint64 nowMs, bool ok, double volts, double amps);
    // How a "SOUT" "0" a console sent for a safety action was answered
    // ("OK" or not). The switch-off counts as done once a reading after an
    // "OK" shows 0 V and 0 A (or the output is found off); until then it is
    // sent again at each answered poll.
    void outputOffAnswered(int supply, bool ok, qint64 nowMs);
    // The supply has a safety switch-off that it has not confirmed yet.
    bool outputOffPending(int supply) const { return supplies_[size_t(supply)].off.pending; }
    // The supply has left the bench (taken out of the roster): its open
    // alarms end and its pending switch-off is given up, both recorded.
    void supplyRemoved(int supply, qint64 nowMs);

    // --- link state ---
    LinkStatus linkStatus(int supply) const { return supplies_[size_t(supply)].link.status(); }
    qint64 linkSinceMs(int supply) const { return supplies_[size_t(supply)].link.sinceMs(); }

    // --- alarms ---
    // Every alarm raised since start, oldest first; beyond MaxKeptAlarms
    // the oldest cleared ones are dropped, wherever they are (open alarms
    // are at most one per rule and supply).
    static constexpr int MaxKeptAlarms = 5000;
    const std::deque<Alarm>& alarms() const { return alarms_; }
    const Alarm* alarm(int id) const;
    // Active or acknowledged alarms, and those of them not yet acknowledged.
    int openCount() const { return open_; }
    int unacknowledgedCount() const;
    // The alarm's switch-off has not been confirmed by every supply it went to.
    bool actionPending(const Alarm& alarm) const;
    // The supply has an alarm that is not cleared.
    bool alarmed(int supply) const { return supplies_[size_t(supply)].openAlarms > 0; }
    // Acknowledges an active alarm; false when it is not active.
    bool acknowledge(int id, const QString& by, qint64 nowMs);
    int acknowledgeAll(const QString& by, qint64 nowMs);

    // The most severe open alarm of a supply (the newest of equals), or nullptr.
    const Alarm* worstOpen(int supply) const;
    // Open alarms, most severe first, the newest first among equals.
    QList<const Alarm*> openBySeverity() const;

    // --- shelving: an alarm still evaluated and recorded, not told ---
    static constexpr int MaxShelveSeconds = 7 * 24 * 3600;
    // Shelves the open alarm's rule on its supply for `seconds` (1 to
    // MaxShelveSeconds); its raises meanwhile are not told either. It
    // returns by itself; 0 seconds returns it at once. False for an alarm
    // that is not open or a time out of range.
    bool shelve(int id, int seconds, const QString& by, qint64 nowMs);
    // The alarm's rule is shelved on its supply now; until when (UTC ms).
    bool shelved(const Alarm& alarm) const { return shelvedUntil(alarm) > 0; }
    qint64 shelvedUntil(const Alarm& alarm) const;

    // --- out of service: a supply being worked on raises nothing ---
    // Its open alarms end (those whose switch-off is unconfirmed stay),
    // recorded with who and when; its link is still followed.
    void setOutOfService(int supply, bool out, const QString& by, qint64 nowMs);
    bool outOfService(int supply) const { return !supplies_[size_t(supply)].outOfServiceBy.isEmpty(); }
    QString outOfServiceBy(int supply) const { return supplies_[size_t(supply)].outOfServiceBy; }
    qint64 outOfServiceSinceMs(int supply) const { return supplies_[size_t(supply)].outOfServiceSinceMs; }
    // Whether a raised alarm is to be told to the operator (not shelved,
    // its supply in service).
    bool tells(const Alarm& alarm) const { return !shelved(alarm) && !outOfService(alarm.supplyHandle); }

    // A console that carries out safety actions while `owner` lives.
    void addActions(QObject* owner, AlarmActions* actions);

signals:
    void alarmRaised(int id);
    // Raised, acknowledged or cleared.
    void alarmChanged(int id);
    void linkChanged(int supply);
    // A shelved alarm's time is over (it is told again while it is open).
    void shelvingEnded(int id);
    void outOfServiceChanged(int supply);
    // A safety switch-off of this supply was confirmed (done) or answered
    // with anything but "OK" (a failed attempt; it is tried again).
    void outputOffReported(int supply, bool done, const QString& detail);

private:
    struct RuleState {
        int count = 0;      // consecutive readings with the condition
        qint64 since = -1;  // first of them (UTC ms)
        int openId = -1;    // the open alarm of this rule, or -1
        int clearCount = 0; // consecutive readings without the condition while open
    };
    // A safety switch-off of one supply, from its first sending until a
    // reading confirms it.
    struct OffRequest {
        bool pending = false;
        bool inFlight = false; // sent, its answer not reported yet
        bool answered = false; // an "OK" came; the next reading of 0 V 0 A confirms
        qint64 sentMs = 0;
        int attempts = 0;
    };
    struct SupplyState {
        QString name;
        OffRequest off;
        LinkStateTracker link;
        double setVolts = Unknown;
        double setAmps = Unknown;
        bool setpointMoving = false;
        bool intentKnown = false;
        bool intentOn = false;
        bool foundOff = false;
        std::vector<AlarmRule> rules;
        std::vector<RuleState> states;
        int openAlarms = 0;
        QString outOfServiceBy; // empty while in service
        qint64 outOfServiceSinceMs = 0;
    };

    void compile(SupplyState& s);
    void linkMaybeChanged(int supply, bool changed, qint64 nowMs, LinkStatus before, qint64 beforeSince);
    void evaluate(int supply, qint64 nowMs, bool ok, double volts, double amps);
    void conditionTrue(int supply, size_t rule, qint64 nowMs, double value);
    void conditionEnded(int supply, size_t rule, qint64 nowMs, double value);
    void raise(int supply, size_t rule, qint64 nowMs, double value);
    // Ends an open alarm; one whose switch-off is unconfirmed stays open
    // unless `reason` says why it ends anyway.
    void clear(Alarm& alarm, qint64 nowMs, const QString& reason = QString());
    // An alarm whose condition is over ends once nothing holds it.
    void endIfOver(Alarm& alarm, qint64 nowMs);
    void sendOff(int supply, qint64 nowMs);
    void offDone(int supply, qint64 nowMs);
    void reportOff(int supply, const QString& result, qint64 nowMs, const QString& more = QString());
    Alarm* find(int id);
    void report(const Alarm& alarm, const QString& name, const AlarmTransition& t);
    void act(Alarm& alarm, qint64 nowMs);
    void dropOldCleared();

    QList<AlarmRule> rules_;
    std::vector<SupplyState> supplies_;
    std::deque<Alarm> alarms_;
    int nextId_ = 1;
    int open_ = 0;
    QPointer<BenchEvents> events_;
    struct ActionsEntry {
        QPointer<QObject> owner;
        AlarmActions* actions;
    };
    QList<ActionsEntry> actions_;
    // Shelved rules by supply and rule name: until when (UTC ms).
    std::map<std::pair<int, QString>, qint64> shelf_;
    QTimer shelfTimer_;
    void unshelveDue();
};
