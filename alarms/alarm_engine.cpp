#include "alarms/alarm_engine.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "common/bench_events.h"

namespace {

QString Number(double v)
{
    return QString::number(v, 'g', 7);
}

QString UtcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

QString AlarmStateName(AlarmState state)
{
    switch (state) {
    case AlarmState::Active: return QStringLiteral("active");
    case AlarmState::Acknowledged: return QStringLiteral("acknowledged");
    case AlarmState::Cleared: return QStringLiteral("cleared");
    }
    return QString();
}

AlarmEngine::AlarmEngine(QObject* parent) : QObject(parent)
{
    shelfTimer_.setSingleShot(true);
    connect(&shelfTimer_, &QTimer::timeout, this, &AlarmEngine::unshelveDue);
}

AlarmEngine::~AlarmEngine() = default;

void AlarmEngine::setEvents(BenchEvents* events)
{
    events_ = events;
}

int AlarmEngine::supply(const QString& name)
{
    for (size_t i = 0; i < supplies_.size(); ++i)
        if (supplies_[i].name == name)
            return int(i);
    supplies_.emplace_back();
    supplies_.back().name = name;
    compile(supplies_.back());
    return int(supplies_.size() - 1);
}

void AlarmEngine::compile(SupplyState& s)
{
    const QList<AlarmRule> effective = EffectiveRules(rules_, s.name);
    std::vector<RuleState> states(size_t(effective.size()));
    // Open alarms follow their rule by name; those whose rule is gone end
    // as if their condition had.
    std::vector<int> orphans;
    for (size_t i = 0; i < s.rules.size(); ++i) {
        const int id = s.states[i].openId;
        if (id < 0)
            continue;
        qsizetype k = 0;
        while (k < effective.size() && effective[k].name != s.rules[i].name)
            ++k;
        if (k == effective.size()) {
            orphans.push_back(id);
            continue;
        }
        states[size_t(k)] = s.states[i];
        if (Alarm* a = find(id))
            a->rule = effective[k];
    }
    s.rules.assign(effective.begin(), effective.end());
    s.states = std::move(states);
    for (int id : orphans)
        if (Alarm* a = find(id)) {
            a->conditionPresent = false;
            endIfOver(*a, BenchNowMs());
        }
}

void AlarmEngine::setRules(const QList<AlarmRule>& rules)
{
    rules_ = rules;
    for (SupplyState& s : supplies_)
        compile(s);
}

void AlarmEngine::setSetpoint(int supply, double volts, double amps)
{
    SupplyState& s = supplies_[size_t(supply)];
    s.setVolts = volts;
    s.setAmps = amps;
}

void AlarmEngine::setSetpointMoving(int supply, bool moving)
{
    supplies_[size_t(supply)].setpointMoving = moving;
}

void AlarmEngine::setOutputIntent(int supply, bool on)
{
    SupplyState& s = supplies_[size_t(supply)];
    s.intentKnown = true;
    s.intentOn = on;
}

void AlarmEngine::observeOutput(int supply, bool on)
{
    SupplyState& s = supplies_[size_t(supply)];
    s.foundOff = !on;
    if (!on && s.off.pending && s.off.answered)
        offDone(supply, BenchNowMs());
}

void AlarmEngine::identification(int supply, bool found, qint64 nowMs)
{
    SupplyState& s = supplies_[size_t(supply)];
    const LinkStatus before = s.link.status();
    const qint64 since = s.link.sinceMs();
    linkMaybeChanged(supply, s.link.identification(found, nowMs), nowMs, before, since);
    // A supply found again may have missed its switch-off.
    if (found && supplies_[size_t(supply)].off.pending)
        sendOff(supply, nowMs);
}

void AlarmEngine::reading(int supply, qint64 nowMs, bool ok, double volts, double amps)
{
    SupplyState& s = supplies_[size_t(supply)];
    const LinkStatus before = s.link.status();
    const qint64 since = s.link.sinceMs();
    const bool changed = s.link.poll(ok, nowMs);
    if (ok)
        // A supply reads 0 V and 0 A with its output off.
        s.foundOff = volts == 0 && amps == 0;
    const bool confirmed = ok && s.off.pending && s.off.answered && s.foundOff;
    // The link's change first: an alarm it causes or ends follows it.
    linkMaybeChanged(supply, changed, nowMs, before, since);
    evaluate(supply, nowMs, ok, volts, amps);
    if (confirmed)
        offDone(supply, nowMs);
    else if (ok && supplies_[size_t(supply)].off.pending)
        // It answers: the switch-off goes again until a reading confirms it.
        sendOff(supply, nowMs);
}

void AlarmEngine::outputOffAnswered(int supply, bool ok, qint64 nowMs)
{
    OffRequest& o = supplies_[size_t(supply)].off;
    if (!o.pending)
        return;
    o.inFlight = false;
    if (ok)
        o.answered = true;
    else
        reportOff(supply, QStringLiteral("failed"), nowMs, QStringLiteral("attempt=%1").arg(o.attempts));
}

void AlarmEngine::sendOff(int supply, qint64 nowMs)
{
    // An answer that never came (its console went meanwhile) is given up
    // after a while.
    constexpr qint64 kAnswerLostMs = 30000;
    OffRequest& o = supplies_[size_t(supply)].off;
    if (o.inFlight && nowMs - o.sentMs < kAnswerLostMs)
        return;
    // Marked first: a console may report its answer before it returns.
    o.inFlight = true;
    o.sentMs = nowMs;
    ++o.attempts;
    const QString name = supplies_[size_t(supply)].name;
    const QList<ActionsEntry> entries = actions_;
    for (const ActionsEntry& e : entries)
        if (e.owner && e.actions->switchOutputOff(name))
            return;
    // No console has it now: the next one to read it sends it.
    OffRequest& none = supplies_[size_t(supply)].off;
    none.inFlight = false;
    --none.attempts;
}

void AlarmEngine::offDone(int supply, qint64 nowMs)
{
    const int attempts = supplies_[size_t(supply)].off.attempts;
    reportOff(supply, QStringLiteral("done"), nowMs, QStringLiteral("attempts=%1").arg(attempts));
    supplies_[size_t(supply)].off = OffRequest{};
    QList<int> waiting;
    for (const Alarm& a : alarms_)
        if (a.state != AlarmState::Cleared && a.offTargets.contains(supply))
            waiting << a.id;
    for (int id : waiting)
        if (Alarm* a = find(id))
            endIfOver(*a, nowMs);
}

void AlarmEngine::reportOff(int supply, const QString& result, qint64 nowMs, const QString& more)
{
    const QString name = supplies_[size_t(supply)].name;
    QStringList details;
    for (const Alarm& a : alarms_) {
        if (a.state == AlarmState::Cleared || !a.offTargets.contains(supply))
            continue;
        QString d = QStringLiteral("rule=%1 action=%2 result=%3").arg(a.rule.name, AlarmActionName(a.rule.action), result);
        if (a.supply != name)
            d += QStringLiteral(" alarm_supply=") + a.supply;
        details << d;
    }
    if (details.isEmpty())
        details << QStringLiteral("result=") + result;
    for (QString d : details) {
        if (!more.isEmpty())
            d += QLatin1Char(' ') + more;
        if (events_)
            events_->reportEvent(SupplyEvent{name, nowMs, QStringLiteral("alarm_action"), d});
        emit outputOffReported(supply, result == QLatin1String("done"), d);
    }
}

void AlarmEngine::supplyRemoved(int supply, qint64 nowMs)
{
    if (supplies_[size_t(supply)].off.pending) {
        reportOff(supply, QStringLiteral("failed"), nowMs, QStringLiteral("reason=supply_removed"));
        supplies_[size_t(supply)].off = OffRequest{};
    }
    QList<int> open;
    QList<int> waiting;
    for (const Alarm& a : alarms_) {
        if (a.state == AlarmState::Cleared)
            continue;
        if (a.supplyHandle == supply)
            open << a.id;
        else if (a.offTargets.contains(supply))
            waiting << a.id;
    }
    for (int id : open)
        if (Alarm* a = find(id)) {
            a->conditionPresent = false;
            clear(*a, nowMs, QStringLiteral("supply_removed"));
        }
    for (int id : waiting)
        if (Alarm* a = find(id))
            endIfOver(*a, nowMs);
    SupplyState& s = supplies_[size_t(supply)];
    for (RuleState& st : s.states)
        st = RuleState{};
    s.intentKnown = false;
    s.foundOff = false;
    const bool wasOnline = s.link.online();
    s.link = LinkStateTracker{};
    if (!wasOnline)
        emit linkChanged(supply);
}

void AlarmEngine::linkMaybeChanged(int supply, bool changed, qint64 nowMs, LinkStatus before, qint64 beforeSince)
{
    if (!changed)
        return;
    const SupplyState& s = supplies_[size_t(supply)];
    const bool lost = before == LinkStatus::Online;
    if (events_) {
        if (s.link.online())
            events_->reportEvent(SupplyEvent{s.name, nowMs, QStringLiteral("link_found"),
                                             QStringLiteral("lost_s=%1").arg(Number((nowMs - beforeSince) / 1000.0))});
        else if (lost)
            events_->reportEvent(SupplyEvent{s.name, nowMs, QStringLiteral("link_lost"),
                                             QStringLiteral("state=%1 since=%2")
                                                 .arg(LinkStatusName(s.link.status()), UtcText(s.link.sinceMs()))});
    }
    emit linkChanged(supply);
}

void AlarmEngine::evaluate(int supply, qint64 nowMs, bool ok, double volts, double amps)
{
    // Floating-point readings at their digits: a value on the limit is on it.
    constexpr double kEpsilon = 1e-9;
    if (outOfService(supply))
        return;
    for (size_t i = 0; i < supplies_[size_t(supply)].rules.size(); ++i) {
        // Looked up each time: an action may register a supply.
        SupplyState& s = supplies_[size_t(supply)];
        const bool meantOn = !s.intentKnown || s.intentOn;
        const AlarmRule r = s.rules[i];
        // An open alarm's condition lasts until the value is back past the
        // limit by the deadband.
        const bool open = s.states[i].openId >= 0;
        bool condition = false;
        double value = 0;
        switch (r.kind) {
        case AlarmKind::VoltageHigh:
        case AlarmKind::VoltageLow:
        case AlarmKind::CurrentHigh:
        case AlarmKind::CurrentLow:
        case AlarmKind::PowerHigh: {
            // Without a reading the condition is not known: nothing changes.
            if (!ok)
                continue;
            const bool voltage = r.kind == AlarmKind::VoltageHigh || r.kind == AlarmKind::VoltageLow;
            value = r.kind == AlarmKind::PowerHigh ? volts * amps : voltage ? volts : amps;
            const double band = open ? EffectiveDeadband(r, volts, amps, Unknown) : 0;
            if (r.kind == AlarmKind::VoltageLow || r.kind == AlarmKind::CurrentLow)
                // A low reading is expected while the output is meant to be off.
                condition = meantOn && (open ? value < r.limit + band - kEpsilon : value < r.limit);
            else
                condition = open ? value > r.limit - band + kEpsilon : value > r.limit;
            break;
        }
        case AlarmKind::Deviation: {
            if (!ok)
                continue;
            const double set = r.of == DeviationOf::Voltage ? s.setVolts : s.setAmps;
            const double got = r.of == DeviationOf::Voltage ? volts : amps;
            if (s.setpointMoving && open)
                continue;
            if (!meantOn || std::isnan(set) || s.setpointMoving)
                break;
            value = std::abs(got - set);
            if (r.percent)
                value = set > 0 ? value / set * 100.0 : (value > 0 ? 100.0 : 0.0);
            condition = open ? value > r.limit - EffectiveDeadband(r, volts, amps, set) + kEpsilon : value > r.limit;
            break;
        }
        case AlarmKind::LinkLost:
            condition = !s.link.online();
            value = condition ? (nowMs - s.link.sinceMs()) / 1000.0 : 0;
            break;
        case AlarmKind::OutputFoundOff:
            if (!ok)
                continue;
            condition = s.intentKnown && s.intentOn && s.foundOff;
            value = condition ? 0 : 1;
            break;
        }
        RuleState& st = supplies_[size_t(supply)].states[i];
        if (condition) {
            st.clearCount = 0;
            conditionTrue(supply, i, nowMs, value);
        } else if (open && ++st.clearCount < r.clearDebounce) {
            // Not over until it has stayed away for clear_debounce readings.
            if (Alarm* a = find(st.openId))
                a->lastValue = value;
        } else {
            st.clearCount = 0;
            conditionEnded(supply, i, nowMs, value);
        }
    }
}

void AlarmEngine::conditionTrue(int supply, size_t rule, qint64 nowMs, double value)
{
    SupplyState& s = supplies_[size_t(supply)];
    RuleState& st = s.states[rule];
    const AlarmRule& r = s.rules[rule];
    if (st.count++ == 0)
        st.since = r.kind == AlarmKind::LinkLost ? s.link.sinceMs() : nowMs;
    if (st.openId >= 0) {
        if (Alarm* a = find(st.openId)) {
            a->lastValue = value;
            if (!a->conditionPresent) {
                a->conditionPresent = true;
                emit alarmChanged(a->id);
            }
        }
        return;
    }
    const bool lastedLongEnough = !KindHasDuration(r.kind) || nowMs - st.since >= qint64(r.forSeconds * 1000.0);
    if (st.count >= r.debounce && lastedLongEnough)
        raise(supply, rule, nowMs, value);
}

void AlarmEngine::conditionEnded(int supply, size_t rule, qint64 nowMs, double value)
{
    RuleState& st = supplies_[size_t(supply)].states[rule];
    st.count = 0;
    st.since = -1;
    if (st.openId < 0)
        return;
    Alarm* a = find(st.openId);
    if (!a)
        return;
    a->lastValue = value;
    const bool wasPresent = a->conditionPresent;
    a->conditionPresent = false;
    endIfOver(*a, nowMs);
    if (wasPresent && a->state != AlarmState::Cleared)
        // "condition over": a latched one waits for its acknowledgement,
        // any for its switch-off to be confirmed
        emit alarmChanged(a->id);
}

void AlarmEngine::endIfOver(Alarm& a, qint64 nowMs)
{
    if (a.state != AlarmState::Cleared && !a.conditionPresent
        && (!a.rule.latching || a.state == AlarmState::Acknowledged))
        clear(a, nowMs);
}

bool AlarmEngine::actionPending(const Alarm& a) const
{
    for (int t : a.offTargets)
        if (supplies_[size_t(t)].off.pending)
            return true;
    return false;
}

void AlarmEngine::raise(int supply, size_t rule, qint64 nowMs, double value)
{
    SupplyState& s = supplies_[size_t(supply)];
    Alarm a;
    a.id = nextId_++;
    a.supply = s.name;
    a.supplyHandle = supply;
    a.rule = s.rules[rule];
    a.lastValue = value;
    a.transitions.append({AlarmState::Active, nowMs, value, QString(), QString()});
    s.states[rule].openId = a.id;
    ++s.openAlarms;
    ++open_;
    alarms_.push_back(a);
    dropOldCleared();
    Alarm& raised = alarms_.back();
    const int id = raised.id;
    report(raised, QStringLiteral("alarm_active"), raised.transitions.back());
    act(raised, nowMs);
    emit alarmRaised(id);
    emit alarmChanged(id);
}

void AlarmEngine::clear(Alarm& a, qint64 nowMs, const QString& reason)
{
    if (a.state == AlarmState::Cleared)
        return;
    // Safety first: an alarm whose switch-off is not confirmed stays.
    if (reason.isEmpty() && actionPending(a))
        return;
    a.state = AlarmState::Cleared;
    a.transitions.append({AlarmState::Cleared, nowMs, a.lastValue, QString(), reason});
    SupplyState& s = supplies_[size_t(a.supplyHandle)];
    for (RuleState& st : s.states)
        if (st.openId == a.id)
            st.openId = -1;
    --s.openAlarms;
    --open_;
    const int id = a.id;
    report(a, QStringLiteral("alarm_cleared"), a.transitions.back());
    emit alarmChanged(id);
}

bool AlarmEngine::acknowledge(int id, const QString& by, qint64 nowMs)
{
    Alarm* a = find(id);
    if (!a || a->state != AlarmState::Active)
        return false;
    a->state = AlarmState::Acknowledged;
    a->transitions.append({AlarmState::Acknowledged, nowMs, a->lastValue, by, QString()});
    report(*a, QStringLiteral("alarm_acknowledged"), a->transitions.back());
    emit alarmChanged(id);
    // A latched alarm whose condition is over ends with its acknowledgement.
    endIfOver(*a, nowMs);
    return true;
}

int AlarmEngine::acknowledgeAll(const QString& by, qint64 nowMs)
{
    QList<int> active;
    for (const Alarm& a : alarms_)
        if (a.state == AlarmState::Active)
            active.append(a.id);
    int n = 0;
    for (int id : active)
        n += acknowledge(id, by, nowMs) ? 1 : 0;
    return n;
}

int AlarmEngine::unacknowledgedCount() const
{
    int n = 0;
    for (const Alarm& a : alarms_)
        n += a.state == AlarmState::Active ? 1 : 0;
    return n;
}

const Alarm* AlarmEngine::alarm(int id) const
{
    return const_cast<AlarmEngine*>(this)->find(id);
}

Alarm* AlarmEngine::find(int id)
{
    // Ids grow with every alarm; dropped ones leave gaps.
    const auto it = std::lower_bound(alarms_.begin(), alarms_.end(), id,
                                     [](const Alarm& a, int wanted) { return a.id < wanted; });
    return it != alarms_.end() && it->id == id ? &*it : nullptr;
}

void AlarmEngine::dropOldCleared()
{
    // The oldest cleared ones go, wherever an open alarm holds the front.
    auto from = alarms_.begin();
    while (alarms_.size() > size_t(MaxKeptAlarms)) {
        from = std::find_if(from, alarms_.end(), [](const Alarm& a) { return a.state == AlarmState::Cleared; });
        if (from == alarms_.end())
            return;
        from = alarms_.erase(from);
    }
}

void AlarmEngine::report(const Alarm& a, const QString& name, const AlarmTransition& t)
{
    if (!events_)
        return;
    QString detail = QStringLiteral("rule=%1 kind=%2 value=%3")
                         .arg(a.rule.name, AlarmKindName(a.rule.kind), Number(t.value));
    if (t.state == AlarmState::Active)
        detail += QStringLiteral(" severity=%1 action=%2")
                      .arg(AlarmSeverityName(a.rule.severity), AlarmActionName(a.rule.action));
    if (!t.by.isEmpty())
        detail += QStringLiteral(" by=") + t.by;
    if (!t.reason.isEmpty())
        detail += QStringLiteral(" reason=") + t.reason;
    events_->reportEvent(SupplyEvent{a.supply, t.timeMs, name, detail});
}

void AlarmEngine::addActions(QObject* owner, AlarmActions* actions)
{
    actions_.append({owner, actions});
}

void AlarmEngine::act(Alarm& alarm, qint64 nowMs)
{
    if (alarm.rule.action == AlarmAction::Notify)
        return;
    const int id = alarm.id;
    QList<int> targets;
    if (alarm.rule.action == AlarmAction::OutputOff) {
        targets << alarm.supplyHandle;
    } else {
        // Copied first: a console may go while it is being asked.
        const QList<ActionsEntry> entries = actions_;
        for (const ActionsEntry& e : entries)
            if (e.owner)
                for (const QString& name : e.actions->switchAllOutputsOff())
                    if (const int h = supply(name); !targets.contains(h))
                        targets << h;
    }
    Alarm* a = find(id);
    if (!a)
        return;
    a->offTargets = targets;
    for (int t : targets) {
        OffRequest& o = supplies_[size_t(t)].off;
        if (o.pending && alarm.rule.action == AlarmAction::OutputOff)
            continue; // already on its way
        const bool sentForAll = alarm.rule.action == AlarmAction::AllOutputsOff;
        o.pending = true;
        o.answered = false;
        if (sentForAll) {
            o.inFlight = true;
            o.sentMs = nowMs;
            ++o.attempts;
        } else {
            sendOff(t, nowMs);
        }
    }
}

const Alarm* AlarmEngine::worstOpen(int supply) const
{
    const Alarm* worst = nullptr;
    for (const RuleState& st : supplies_[size_t(supply)].states) {
        const Alarm* a = st.openId >= 0 ? alarm(st.openId) : nullptr;
        if (a && (!worst || a->rule.severity > worst->rule.severity
                  || (a->rule.severity == worst->rule.severity && a->id > worst->id)))
            worst = a;
    }
    return worst;
}

QList<const Alarm*> AlarmEngine::openBySeverity() const
{
    QList<const Alarm*> out;
    for (auto it = alarms_.rbegin(); it != alarms_.rend(); ++it)
        if (it->state != AlarmState::Cleared)
            out << &*it;
    std::stable_sort(out.begin(), out.end(),
                     [](const Alarm* a, const Alarm* b) { return a->rule.severity > b->rule.severity; });
    return out;
}

qint64 AlarmEngine::shelvedUntil(const Alarm& a) const
{
    const auto it = shelf_.find({a.supplyHandle, a.rule.name});
    return it == shelf_.end() ? 0 : it->second;
}

bool AlarmEngine::shelve(int id, int seconds, const QString& by, qint64 nowMs)
{
    Alarm* a = find(id);
    if (!a || a->state == AlarmState::Cleared || seconds < 0 || seconds > MaxShelveSeconds)
        return false;
    const std::pair<int, QString> key{a->supplyHandle, a->rule.name};
    if (seconds == 0) {
        if (shelf_.erase(key) == 0)
            return false;
        if (events_)
            events_->reportEvent(SupplyEvent{a->supply, nowMs, QStringLiteral("alarm_unshelved"),
                                             QStringLiteral("rule=%1 by=%2").arg(a->rule.name, by)});
        emit alarmChanged(id);
        emit shelvingEnded(id);
        return true;
    }
    const qint64 until = nowMs + qint64(seconds) * 1000;
    shelf_[key] = until;
    if (events_)
        events_->reportEvent(SupplyEvent{a->supply, nowMs, QStringLiteral("alarm_shelved"),
                                         QStringLiteral("rule=%1 seconds=%2 until=%3 by=%4")
                                             .arg(a->rule.name)
                                             .arg(seconds)
                                             .arg(UtcText(until), by)});
    emit alarmChanged(id);
    unshelveDue();
    return true;
}

void AlarmEngine::unshelveDue()
{
    const qint64 now = BenchNowMs();
    qint64 next = 0;
    for (auto it = shelf_.begin(); it != shelf_.end();) {
        if (it->second > now) {
            next = next == 0 ? it->second : std::min(next, it->second);
            ++it;
            continue;
        }
        const int supply = it->first.first;
        const QString rule = it->first.second;
        it = shelf_.erase(it);
        if (events_)
            events_->reportEvent(SupplyEvent{supplies_[size_t(supply)].name, now, QStringLiteral("alarm_unshelved"),
                                             QStringLiteral("rule=%1 reason=expired").arg(rule)});
        const SupplyState& s = supplies_[size_t(supply)];
        for (size_t i = 0; i < s.rules.size(); ++i)
            if (s.rules[i].name == rule && s.states[i].openId >= 0) {
                const int id = s.states[i].openId;
                emit alarmChanged(id);
                emit shelvingEnded(id);
                break;
            }
    }
    if (next > 0)
        shelfTimer_.start(int(std::clamp<qint64>(next - now, 1, 24 * 3600 * 1000)));
    else
        shelfTimer_.stop();
}

void AlarmEngine::setOutOfService(int supply, bool out, const QString& by, qint64 nowMs)
{
    SupplyState& s = supplies_[size_t(supply)];
    if (out == !s.outOfServiceBy.isEmpty())
        return;
    s.outOfServiceBy = out ? (by.isEmpty() ? QStringLiteral("unknown") : by) : QString();
    s.outOfServiceSinceMs = out ? nowMs : 0;
    if (events_)
        events_->reportEvent(SupplyEvent{s.name, nowMs, QStringLiteral("alarm_out_of_service"),
                                         QStringLiteral("on=%1 by=%2").arg(out ? 1 : 0).arg(by)});
    for (RuleState& st : s.states)
        st.count = 0;
    if (out) {
        QList<int> open;
        for (const RuleState& st : s.states)
            if (st.openId >= 0)
                open << st.openId;
        for (int id : open)
            if (Alarm* a = find(id)) {
                // An unconfirmed switch-off keeps its alarm: safety first.
                if (actionPending(*a))
                    continue;
                a->conditionPresent = false;
                clear(*a, nowMs, QStringLiteral("out_of_service"));
            }
    }
    emit outOfServiceChanged(supply);
}
