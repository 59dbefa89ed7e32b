#include "programs/program_runner.h"

#include <QCryptographicHash>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/bench_events.h"
#include "programs/program_checks.h"
#include "sessions/supply.h"

namespace {

// The setpoints' steps on the wire: 10 mV; 1 mA for the single supply, 10 mA for a slot.
double Resolution(const QString& supply, bool volts)
{
    if (volts)
        return 0.01;
    return supply == SingleSupplyName() ? 0.001 : 0.01;
}

QString Number(double v) { return QString::number(v, 'g', 6); }

constexpr int kSendAttempts = 3;
constexpr qint64 kLongestSleepMs = 1000;

} // namespace

QString ProgramStateName(ProgramState state)
{
    switch (state) {
    case ProgramState::Idle: return QStringLiteral("IDLE");
    case ProgramState::Running: return QStringLiteral("RUNNING");
    case ProgramState::Paused: return QStringLiteral("PAUSED");
    case ProgramState::Done: return QStringLiteral("DONE");
    case ProgramState::Failed: return QStringLiteral("FAILED");
    }
    return {};
}

ProgramRunner::ProgramRunner(BenchEvents* events, QObject* parent) : QObject(parent), events_(events)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ProgramRunner::tick);
}

ProgramRunner::~ProgramRunner()
{
    *alive_ = false;
    for (Lane& lane : lanes_)
        if (lane.supply)
            lane.supply->release(this);
}

qint64 ProgramRunner::clockMs() const
{
    if (!clock_.isValid())
        return 0;
    return (pausedAtMs_ >= 0 ? pausedAtMs_ : clock_.elapsed()) - pausedTotalMs_;
}

QString ProgramRunner::start(const Program& program, const QByteArray& fileText, const QList<Supply*>& supplies,
                             std::optional<ProgramResumePoint> from)
{
    if (state_ == ProgramState::Running || state_ == ProgramState::Paused)
        return QStringLiteral("the program \"%1\" runs already").arg(program_.name);
    QList<Supply*> chosen;
    QList<ProgramSupplyBounds> bounds;
    for (Supply* s : supplies) {
        if (!s)
            continue;
        if (program.allSupplies ? (s->name() != SingleSupplyName() && s->available()) : program.supplies.contains(s->name())) {
            chosen << s;
            bounds << BoundsOfSupply(*s);
        }
    }
    if (!program.allSupplies) {
        for (const QString& name : program.supplies)
            if (std::none_of(chosen.begin(), chosen.end(), [&](Supply* s) { return s->name() == name; }))
                return QStringLiteral("%1: no such supply on this bench").arg(name);
    }
    if (const QString why = CheckProgramBounds(program, bounds); !why.isEmpty())
        return why;
    if (from && (from->step < 0 || from->step >= program.steps.size() || from->cycle < 1))
        return QStringLiteral("the resume point is outside the program");
    // One owner per supply: a supply another program holds, or whose console
    // runs its own step program or waveform, is not taken.
    for (Supply* s : chosen) {
        const QString why = s->held() ? s->heldReason() : s->ownProgramReason();
        if (!why.isEmpty())
            return QStringLiteral("%1: %2").arg(s->name(), why);
    }
    for (Lane& lane : lanes_)
        if (lane.supply)
            lane.supply->release(this);

    program_ = program;
    lanes_.clear();
    for (const QMetaObject::Connection& c : std::exchange(supplyWatch_, {}))
        disconnect(c);
    const QString holdReason = QStringLiteral("the bench program \"%1\" runs on this supply").arg(program.name);
    for (Supply* s : chosen) {
        s->hold(this, holdReason);
        Lane lane;
        lane.supply = s;
        lane.name = s->name();
        const SupplySettings set = s->settings();
        lane.volts = std::isnan(set.volts) ? 0 : set.volts;
        lane.amps = std::isnan(set.amps) ? 0 : set.amps;
        lanes_ << lane;
        supplyWatch_ << connect(s, &Supply::changed, this, [this] {
            if (state_ == ProgramState::Running && !timer_.isActive())
                timer_.start(0);
        });
        // An all-outputs-off ends the program there before its first "SOUT",
        // so nothing of the program follows it.
        supplyWatch_ << connect(s, &Supply::allOutputsOffRequested, this, [this, name = s->name()](const QString& why) {
            if (holds(name))
                stopFor({name}, why);
        });
    }
    clock_.start();
    pausedTotalMs_ = 0;
    pausedAtMs_ = -1;
    endRecorded_ = false;
    state_ = ProgramState::Running;
    QStringList names;
    for (const Lane& lane : lanes_)
        names << lane.name;
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(fileText, QCryptographicHash::Sha256).toHex().left(16));
    QString detail = QStringLiteral("supplies=%1 hash=%2").arg(names.join(QLatin1Char(',')), hash);
    if (from)
        detail += QStringLiteral(" resumed_step=%1 resumed_cycle=%2 seconds_left=%3")
                      .arg(from->step + 1)
                      .arg(from->cycle)
                      .arg(Number(from->secondsLeft));
    report(QString(), QStringLiteral("program_run"), detail + QStringLiteral(" name=") + program_.name);
    resumeFrom_ = from;
    for (Lane& lane : lanes_) {
        if (from) {
            lane.step = from->step;
            lane.cycle = from->cycle;
        }
        beginStep(lane, 0);
    }
    resumeFrom_.reset();
    emit stateChanged(state_);
    tick();
    return {};
}

qint64 ProgramRunner::stepDurationMs(const Lane& lane) const
{
    return qint64(std::llround(program_.steps[lane.step].rampS * 1000.0)) + lane.holdMs;
}

void ProgramRunner::beginStep(Lane& lane, qint64 startMs)
{
    const ProgramStep& step = program_.steps[lane.step];
    lane.stepStartMs = startMs;
    lane.phase = Phase::Apply;
    lane.pending.clear();
    lane.rampVolts.clear();
    lane.rampAmps.clear();
    lane.rampVoltsNext = lane.rampAmpsNext = 0;
    lane.holdMs = qint64(std::llround(step.holdS * 1000.0));
    qint64 rampMs = qint64(std::llround(step.rampS * 1000.0));
    if (resumeFrom_) {
        // Going on after an interruption: the step's time left, its ramp only
        // when the interruption came before the hold.
        const qint64 leftMs = qint64(std::llround(resumeFrom_->secondsLeft * 1000.0));
        if (leftMs <= lane.holdMs) {
            lane.holdMs = leftMs;
            rampMs = 0;
        }
    }
    if (step.output)
        lane.pending.append({Command::Output, *step.output ? 1.0 : 0.0});
    if (rampMs <= 0) {
        if (step.voltage)
            lane.pending.append({Command::Voltage, *step.voltage});
        if (step.current)
            lane.pending.append({Command::Current, *step.current});
    } else {
        const bool both = step.voltage && step.current;
        const qint64 spacing = SupplyCommandSpacingMs * (both ? 2 : 1);
        if (step.voltage)
            lane.rampVolts = RampPoints(lane.volts, *step.voltage, rampMs, Resolution(lane.name, true), spacing);
        if (step.current)
            lane.rampAmps = RampPoints(lane.amps, *step.current, rampMs, Resolution(lane.name, false), spacing);
    }
    // The ramp's length as it runs: the points' last time.
    lane.stepEndMs = startMs + rampMs + lane.holdMs;
    report(lane.name, QStringLiteral("program_step"), QStringLiteral("step=%1 cycle=%2").arg(lane.step + 1).arg(lane.cycle));
}

bool ProgramRunner::conditionMet(const Lane& lane) const
{
    const ProgramStep& step = program_.steps[lane.step];
    if (!step.until || !lane.supply)
        return false;
    const SupplyReading r = lane.supply->latestReading();
    if (!r.ok || r.timeMs < lane.waitStartWallMs)
        return false;
    const double x = step.until->value;
    switch (step.until->condition) {
    case ProgramCondition::VoltageAbove: return r.volts > x;
    case ProgramCondition::VoltageBelow: return r.volts < x;
    case ProgramCondition::CurrentAbove: return r.amps > x;
    case ProgramCondition::CurrentBelow: return r.amps < x;
    case ProgramCondition::PowerAbove: return r.volts * r.amps > x;
    case ProgramCondition::PowerBelow: return r.volts * r.amps < x;
    }
    return false;
}

void ProgramRunner::advance(Lane& lane)
{
    if (lane.busy)
        return;
    const ProgramStep& step = program_.steps[lane.step];
    const qint64 now = clockMs();
    switch (lane.phase) {
    case Phase::Apply:
        if (!lane.pending.isEmpty()) {
            send(lane, lane.pending.takeFirst());
            return;
        }
        lane.phase = Phase::Ramp;
        [[fallthrough]];
    case Phase::Ramp: {
        const qint64 t = now - lane.stepStartMs;
        // The latest point that is due; earlier ones a late supply missed are
        // passed over, so the ramp keeps its time.
        auto due = [t](const QList<RampPoint>& points, int& next) -> std::optional<double> {
            std::optional<double> value;
            while (next < points.size() && points[next].atMs <= t)
                value = points[next++].value;
            return value;
        };
        if (const auto v = due(lane.rampVolts, lane.rampVoltsNext)) {
            send(lane, {Command::Voltage, *v});
            return;
        }
        if (const auto a = due(lane.rampAmps, lane.rampAmpsNext)) {
            send(lane, {Command::Current, *a});
            return;
        }
        if (lane.rampVoltsNext < lane.rampVolts.size() || lane.rampAmpsNext < lane.rampAmps.size())
            return;
        lane.phase = Phase::Hold;
        [[fallthrough]];
    }
    case Phase::Hold:
        if (now < lane.stepEndMs)
            return;
        if (!step.until) {
            lane.phase = Phase::StepDone;
            emit progressed();
            return;
        }
        lane.phase = Phase::Wait;
        lane.waitStartMs = now;
        lane.waitStartWallMs = BenchNowMs();
        report(lane.name, QStringLiteral("program_wait"),
               QStringLiteral("step=%1 cycle=%2 condition=%3 value=%4 timeout_s=%5")
                   .arg(lane.step + 1)
                   .arg(lane.cycle)
                   .arg(ProgramConditionKey(step.until->condition), Number(step.until->value),
                        step.timeoutS ? Number(*step.timeoutS) : QStringLiteral("none")));
        emit progressed();
        [[fallthrough]];
    case Phase::Wait:
        if (conditionMet(lane)) {
            lane.stepEndMs = now;
            lane.phase = Phase::StepDone;
            emit progressed();
            return;
        }
        if (step.timeoutS && now - lane.waitStartMs >= qint64(std::llround(*step.timeoutS * 1000.0))) {
            report(lane.name, QStringLiteral("program_wait_timeout"),
                   QStringLiteral("step=%1 cycle=%2 condition=%3").arg(lane.step + 1).arg(lane.cycle).arg(ProgramConditionKey(step.until->condition)));
            if (step.onTimeout == ProgramOnTimeout::Stop) {
                failLane(lane, QStringLiteral("step %1: %2 %3 not met within %4 s")
                                   .arg(lane.step + 1)
                                   .arg(ProgramConditionKey(step.until->condition), Number(step.until->value),
                                        Number(*step.timeoutS)),
                         false);
                return;
            }
            lane.stepEndMs = now;
            lane.phase = Phase::StepDone;
            emit progressed();
        }
        return;
    case Phase::StepDone:
    case Phase::Finished:
    case Phase::Failed:
        return;
    }
}

void ProgramRunner::tick()
{
    if (state_ != ProgramState::Running || inTick_)
        return;
    inTick_ = true;
    for (int pass = 0; pass < 4; ++pass) {
        for (Lane& lane : lanes_)
            advance(lane);
        // A lane whose step is over goes on: on its own, or in lockstep once
        // every lane still running has finished the step.
        bool moved = false;
        auto nextOf = [this](Lane& lane, qint64 startMs) {
            if (++lane.step >= program_.steps.size()) {
                lane.step = 0;
                ++lane.cycle;
                if (program_.repeat != 0 && lane.cycle > program_.repeat) {
                    lane.cycle = program_.repeat;
                    lane.step = int(program_.steps.size()) - 1;
                    lane.phase = Phase::Finished;
                    return;
                }
            }
            beginStep(lane, startMs);
        };
        if (program_.lockstep) {
            bool all = true;
            qint64 end = 0;
            int running = 0;
            for (const Lane& lane : lanes_) {
                if (lane.phase == Phase::Finished || lane.phase == Phase::Failed)
                    continue;
                ++running;
                all = all && lane.phase == Phase::StepDone && !lane.busy;
                end = std::max(end, lane.stepEndMs);
            }
            if (running > 0 && all) {
                for (Lane& lane : lanes_)
                    if (lane.phase == Phase::StepDone)
                        nextOf(lane, end);
                moved = true;
            }
        } else {
            for (Lane& lane : lanes_)
                if (lane.phase == Phase::StepDone && !lane.busy) {
                    nextOf(lane, lane.stepEndMs);
                    moved = true;
                }
        }
        if (!moved)
            break;
        emit progressed();
    }
    inTick_ = false;
    syncHolds();
    finishIfDone();
    schedule();
}

void ProgramRunner::schedule()
{
    if (state_ != ProgramState::Running)
        return;
    const qint64 now = clockMs();
    qint64 next = now + kLongestSleepMs;
    for (const Lane& lane : lanes_) {
        if (lane.busy)
            continue;
        switch (lane.phase) {
        case Phase::Apply: next = now; break;
        case Phase::Ramp:
            if (lane.rampVoltsNext < lane.rampVolts.size())
                next = std::min(next, lane.stepStartMs + lane.rampVolts[lane.rampVoltsNext].atMs);
            if (lane.rampAmpsNext < lane.rampAmps.size())
                next = std::min(next, lane.stepStartMs + lane.rampAmps[lane.rampAmpsNext].atMs);
            break;
        case Phase::Hold: next = std::min(next, lane.stepEndMs); break;
        case Phase::Wait:
            if (const auto t = program_.steps[lane.step].timeoutS)
                next = std::min(next, lane.waitStartMs + qint64(std::llround(*t * 1000.0)));
            break;
        default: break;
        }
    }
    timer_.start(int(std::clamp<qint64>(next - now, 0, kLongestSleepMs)));
}

void ProgramRunner::send(Lane& lane, Command command)
{
    Supply* supply = lane.supply;
    if (!supply) {
        failLane(lane, QStringLiteral("the supply's console closed"), true);
        return;
    }
    lane.busy = true;
    const QString name = lane.name;
    auto task = command.kind == Command::Output
                    ? supply->setOutputAs(this, command.value != 0)
                    : supply->setSetpointAs(this, command.kind == Command::Voltage ? Setpoint::Voltage : Setpoint::Current,
                                          command.value);
    auto alive = alive_;
    QCoro::connect(std::move(task), this, [this, alive, name, command](SupplyResult r) {
        if (!*alive)
            return;
        Lane* lane = laneOf(name);
        if (!lane)
            return;
        lane->busy = false;
        const bool ok = r.fault == SupplyResult::Fault::None || r.fault == SupplyResult::Fault::Busy
                        || (r.fault == SupplyResult::Fault::OutOfRange && r.applied);
        if (ok) {
            lane->sendFailures = 0;
            const double went = std::isnan(r.value) ? command.value : r.value;
            if (command.kind == Command::Voltage)
                lane->volts = went;
            else if (command.kind == Command::Current)
                lane->amps = went;
        } else if (lane->phase != Phase::Finished && lane->phase != Phase::Failed) {
            // A line without a reply is sent again at the next chance, a few
            // times (a ramp's next point stands in for a lost one); a refusal
            // ends the supply's program.
            if (r.fault == SupplyResult::Fault::NoReply && ++lane->sendFailures < kSendAttempts) {
                if (lane->phase == Phase::Apply)
                    lane->pending.prepend(command);
            } else {
                failLane(*lane, r.reason.isEmpty() ? QStringLiteral("the supply refused a setting") : r.reason, false);
            }
        }
        if (state_ == ProgramState::Running)
            timer_.start(0);
    });
}

void ProgramRunner::failLane(Lane& lane, const QString& reason, bool leaveOutputs)
{
    if (lane.phase == Phase::Failed || lane.phase == Phase::Finished)
        return;
    lane.phase = Phase::Failed;
    lane.reason = reason;
    report(lane.name, QStringLiteral("program_end"), QStringLiteral("result=failed step=%1 cycle=%2 reason=%3")
                                                         .arg(lane.step + 1)
                                                         .arg(lane.cycle)
                                                         .arg(reason));
    if (!leaveOutputs && program_.onStop == ProgramOnStop::Off)
        switchOff(lane.name);
    syncHolds();
    emit progressed();
}

// An output the program leaves off: done when the supply answers; a
// switch-off that fails is recorded, never assumed.
void ProgramRunner::switchOff(const QString& supply)
{
    Lane* lane = laneOf(supply);
    if (!lane || !lane->supply)
        return;
    ++switchOffsInFlight_;
    auto alive = alive_;
    QCoro::connect(lane->supply->setOutputAs(this, false), this, [this, alive, supply](SupplyResult r) {
        if (!*alive)
            return;
        report(supply, QStringLiteral("program_output_off"),
               r.fault == SupplyResult::Fault::None ? QStringLiteral("result=done")
                                                     : QStringLiteral("result=failed reason=") + r.reason);
        if (r.fault != SupplyResult::Fault::None)
            qWarning("program: %s: the output could not be switched off: %s", qPrintable(supply), qPrintable(r.reason));
        if (switchOffsInFlight_ > 0)
            --switchOffsInFlight_;
        settle();
    });
}

void ProgramRunner::whenSettled(std::function<void()> then)
{
    whenSettled_ << std::move(then);
    auto alive = alive_;
    QTimer::singleShot(2000, this, [this, alive] {
        if (*alive) {
            switchOffsInFlight_ = 0;
            settle();
        }
    });
    settle();
}

void ProgramRunner::settle()
{
    if (switchOffsInFlight_ > 0)
        return;
    const QList<std::function<void()>> calls = std::exchange(whenSettled_, {});
    for (const auto& call : calls)
        call();
}

void ProgramRunner::finishIfDone()
{
    if (state_ != ProgramState::Running && state_ != ProgramState::Paused)
        return;
    bool failed = false;
    for (const Lane& lane : lanes_) {
        if (lane.phase != Phase::Finished && lane.phase != Phase::Failed)
            return;
        failed = failed || lane.phase == Phase::Failed;
    }
    timer_.stop();
    syncHolds();
    state_ = failed ? ProgramState::Failed : ProgramState::Done;
    if (!endRecorded_) {
        endRecorded_ = true;
        QString detail = QStringLiteral("result=%1").arg(failed ? QStringLiteral("failed") : QStringLiteral("done"));
        if (failed) {
            QStringList why;
            for (const Lane& lane : lanes_)
                if (lane.phase == Phase::Failed)
                    why << lane.name + QStringLiteral(": ") + lane.reason;
            detail += QStringLiteral(" reason=") + why.join(QStringLiteral("; "));
        }
        report(QString(), QStringLiteral("program_end"), detail + QStringLiteral(" name=") + program_.name);
    }
    emit stateChanged(state_);
}

void ProgramRunner::pause()
{
    if (state_ != ProgramState::Running)
        return;
    pausedAtMs_ = clock_.elapsed();
    timer_.stop();
    state_ = ProgramState::Paused;
    syncHolds();
    report(QString(), QStringLiteral("program_paused"), QStringLiteral("name=") + program_.name);
    emit stateChanged(state_);
}

void ProgramRunner::resume()
{
    if (state_ != ProgramState::Paused)
        return;
    pausedTotalMs_ += clock_.elapsed() - pausedAtMs_;
    pausedAtMs_ = -1;
    state_ = ProgramState::Running;
    report(QString(), QStringLiteral("program_resumed"), QStringLiteral("name=") + program_.name);
    emit stateChanged(state_);
    tick();
}

void ProgramRunner::stop(const QString& reason)
{
    stopFor({}, reason);
}

void ProgramRunner::stopFor(const QStringList& supplies, const QString& reason)
{
    if (state_ != ProgramState::Running && state_ != ProgramState::Paused)
        return;
    const bool all = supplies.isEmpty() || program_.lockstep;
    bool any = false;
    for (Lane& lane : lanes_) {
        if (lane.phase == Phase::Finished || lane.phase == Phase::Failed)
            continue;
        const bool switchedOff = supplies.contains(lane.name);
        if (!all && !switchedOff)
            continue;
        any = true;
        lane.phase = Phase::Failed;
        lane.reason = reason;
        lane.pending.clear();
        if (!switchedOff && program_.onStop == ProgramOnStop::Off)
            switchOff(lane.name);
        if (!all)
            report(lane.name, QStringLiteral("program_end"), QStringLiteral("result=stopped reason=") + reason);
    }
    if (!any)
        return;
    syncHolds();
    if (all) {
        timer_.stop();
        endRecorded_ = true;
        state_ = ProgramState::Idle;
        report(QString(), QStringLiteral("program_end"),
               QStringLiteral("result=stopped reason=%1 name=%2").arg(reason, program_.name));
        emit stateChanged(state_);
        return;
    }
    emit progressed();
    finishIfDone();
}

QList<ProgramSupplyStatus> ProgramRunner::status() const
{
    QList<ProgramSupplyStatus> out;
    for (const Lane& lane : lanes_)
        out << *status(lane.name);
    return out;
}

std::optional<ProgramSupplyStatus> ProgramRunner::status(const QString& supply) const
{
    const Lane* lane = laneOf(supply);
    if (!lane)
        return std::nullopt;
    ProgramSupplyStatus s;
    s.supply = lane->name;
    s.step = lane->step + 1;
    s.cycle = lane->cycle;
    s.finished = lane->phase == Phase::Finished;
    s.failed = lane->phase == Phase::Failed;
    s.reason = lane->reason;
    const qint64 now = clockMs();
    const ProgramStep& step = program_.steps[lane->step];
    switch (lane->phase) {
    case Phase::Apply:
    case Phase::Ramp:
    case Phase::Hold: s.secondsLeft = double(std::max<qint64>(lane->stepEndMs - now, 0)) / 1000.0; break;
    case Phase::Wait:
        s.waitingFor = ProgramConditionKey(step.until->condition) + QLatin1Char(' ') + Number(step.until->value);
        s.secondsLeft = step.timeoutS
                            ? double(std::max<qint64>(lane->waitStartMs + qint64(*step.timeoutS * 1000.0) - now, 0)) / 1000.0
                            : -1;
        break;
    default: s.secondsLeft = 0;
    }
    return s;
}

// A supply whose part has ended is the console's (and everyone's) again;
// the others tell whether a ramp moves their setpoint now.
void ProgramRunner::syncHolds()
{
    for (Lane& lane : lanes_) {
        if (!lane.supply)
            continue;
        if (lane.phase == Phase::Finished || lane.phase == Phase::Failed)
            lane.supply->release(this);
        else
            lane.supply->setSetpointMoving(this, state_ == ProgramState::Running && ramping(lane.name));
    }
}

bool ProgramRunner::holds(const QString& supply) const
{
    if (state_ != ProgramState::Running && state_ != ProgramState::Paused)
        return false;
    const Lane* lane = laneOf(supply);
    return lane && lane->phase != Phase::Finished && lane->phase != Phase::Failed;
}

bool ProgramRunner::ramping(const QString& supply) const
{
    const Lane* lane = laneOf(supply);
    return holds(supply) && lane && lane->phase == Phase::Ramp
           && (!lane->rampVolts.isEmpty() || !lane->rampAmps.isEmpty());
}

std::optional<ProgramResumePoint> ProgramRunner::resumePoint() const
{
    std::optional<ProgramResumePoint> point;
    const qint64 now = clockMs();
    for (const Lane& lane : lanes_) {
        if (lane.phase == Phase::Finished || lane.phase == Phase::Failed)
            continue;
        ProgramResumePoint p;
        p.step = lane.step;
        p.cycle = lane.cycle;
        p.secondsLeft = lane.phase == Phase::Wait || lane.phase == Phase::StepDone
                            ? 0
                            : double(std::max<qint64>(lane.stepEndMs - now, 0)) / 1000.0;
        if (!point || std::pair(p.cycle, p.step) < std::pair(point->cycle, point->step))
            point = p;
    }
    return point;
}

ProgramRunner::Lane* ProgramRunner::laneOf(const QString& supply)
{
    for (Lane& lane : lanes_)
        if (lane.name == supply)
            return &lane;
    return nullptr;
}

const ProgramRunner::Lane* ProgramRunner::laneOf(const QString& supply) const
{
    for (const Lane& lane : lanes_)
        if (lane.name == supply)
            return &lane;
    return nullptr;
}

void ProgramRunner::report(const QString& supply, const QString& name, const QString& detail)
{
    if (events_)
        events_->reportEvent(SupplyEvent{supply, BenchNowMs(), name, detail});
}
