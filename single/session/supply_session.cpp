// The single-supply console's session: the sequences that talk to the supply,
// top to bottom as the operator sees them happen.
#include "single/session/supply_session.h"

#include <cmath>

#include "common/bench_events.h"
#include "common/number_format.h"
#include "common/parse_unit_value.h"
#include "link/closing_signal.h"
#include "single/session/single_supply.h"
#include "store/shared_state.h"
#include "store/store.h"

QCoro::Task<void> PollTickParticipant::afterVoltageSetpoint(QString)
{
    co_return;
}

QCoro::Task<void> PollTickParticipant::applyPendingStep()
{
    co_return;
}

SupplyIdentity IdentityFromGall(const GallStatus& status)
{
    SupplyIdentity id;
    id.connected = true;
    id.presetInUse = status.presetInUse;
    id.rangeIndex = status.rangeDigit;
    const Rating rating = RatingForRange(status.rangeDigit);
    id.ratedV = rating.ratedV;
    id.ratedC = rating.ratedC;
    id.modelCode = rating.modelCode;
    id.upperVoltageLimit = status.upperVoltageLimit;
    id.upperCurrentLimit = status.upperCurrentLimit;
    id.outputOn = status.outputOn;
    for (int i = 0; i < 3; ++i) {
        id.dwellTimes[i] = status.dwellTimes[i];
        id.presetTable[i][0] = status.presetVoltage[i];
        id.presetTable[i][1] = status.presetCurrent[i];
    }
    for (int i = 0; i < 6; ++i)
        id.transitTimes[i] = status.transitTimes[i];
    return id;
}

std::shared_ptr<SupplySession> SupplySession::create(Store& store, SharedState& shared, ClosingSignal* closing)
{
    return adopt(new SupplySession(store, shared, closing));
}

SupplySession::SupplySession(Store& store, SharedState& shared, ClosingSignal* closing)
    : ConsoleSession(closing), store_(store), shared_(shared), link_(&closing_)
{
    pollTimer_.setInterval(320);
    pollTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, [this] {
        if (this->closing()) {
            emit closingNoticed();
            return;
        }
        // Ticks never overlap: one that falls due while a sequence holds the
        // link is skipped; the next comes within a period.
        if (!exchangeLock().tryLock())
            return;
        launch(pollTickLocked());
    });
    link_.setIdentifySupply([this] { return identifyFromLink(); });
    link_.setIdentificationAllowed([this] { return !identity_.connected && !connecting_ && !loading_; });
    link_.setUnloadConsole([this] { emit closingNoticed(); });
    supply_ = new SingleSupply(*this);
}

SupplySession::~SupplySession() = default;

void SupplySession::abandon()
{
    pollTimer_.stop();
    participants_.clear();
    ConsoleSession::abandon();
}

QCoro::Task<QString> SupplySession::SendCommand(QString command, QString parameter, int minLength, float timeout)
{
    co_return co_await link_.SendCommand(command, parameter, minLength, timeout);
}

QCoro::Task<void> SupplySession::WaitSeconds(float seconds)
{
    co_await link_.WaitSeconds(seconds);
}

QCoro::Task<QString> SupplySession::Exchange(QString command, QString parameter, ExchangeTiming timing)
{
    if (timing.pause > 0)
        co_await link_.WaitSeconds(timing.pause);
    co_return co_await link_.SendCommand(command, parameter, timing.minLength, timing.timeout);
}

QCoro::Task<void> SupplySession::Exclusive(std::function<QCoro::Task<void>()> body,
                                            std::optional<LockedControl> startedBy)
{
    auto guard = co_await exchangeLock().guard();
    if (closing() || unloading_)
        co_return;
    if (startedBy && locks_.locked(*startedBy))
        co_return;
    pollTimer_.stop();
    co_await body();
    if (!closing() && !unloading_)
        pollTimer_.start();
}

void SupplySession::selectPreset(int preset)
{
    if (preset >= 0 && preset <= 2)
        presetIndex_ = QString::number(preset);
}

void SupplySession::addParticipant(QObject* owner, PollTickParticipant* participant)
{
    participants_.append({owner, participant});
}

SupplySession::BusyScope::BusyScope(SupplySession& session) : session_(session)
{
    if (session_.busy_++ == 0)
        emit session_.busyChanged(true);
}

SupplySession::BusyScope::~BusyScope()
{
    if (--session_.busy_ == 0)
        emit session_.busyChanged(false);
}

QList<PollTickParticipant*> SupplySession::liveParticipants() const
{
    QList<PollTickParticipant*> live;
    for (const Participant& p : participants_)
        if (p.owner)
            live.append(p.hooks);
    return live;
}

// ------------------------------------------------------------ identification

QCoro::Task<void> SupplySession::identifyFromLink()
{
    co_await ConnectSupply();
}

QCoro::Task<bool> SupplySession::ConnectSupply()
{
    if (closing() || connecting_)
        co_return false;
    connecting_ = true;
    emit identificationStarted();

    co_await WaitSeconds(GallSingleTiming.pause);
    QString reply = co_await Exchange(QStringLiteral("GALL"), QString(), GallSingleTiming);
    co_await WaitSeconds(GallFirstResendPause);
    if (!IsGoodGall(reply)) {
        reply = co_await SendCommand(QStringLiteral("GALL"), QString(), GallMinLength, GallResendTimeout);
        co_await WaitSeconds(GallSecondResendPause);
        if (!IsGoodGall(reply))
            reply = co_await SendCommand(QStringLiteral("GALL"), QString(), GallMinLength, GallResendTimeout);
    }

    const bool ok = IsGoodGall(reply);
    if (ok) {
        identity_ = IdentityFromGall(DecodeGall(reply));
        if (identity_.presetInUse >= 0)
            presetIndex_ = QString::number(identity_.presetInUse);
    } else {
        // The limits and presets last read stay; the ratings say "none".
        identity_.connected = false;
        identity_.ratedV = 0;
        identity_.ratedC = 0;
    }
    connecting_ = false;
    reportIdentification(ok);
    emit identified(ok);
    co_return ok;
}

// ----------------------------------------------------------------- poll tick

QCoro::Task<void> SupplySession::pollTickLocked()
{
    ExchangeLock::Guard guard(exchangeLock(), std::adopt_lock);
    co_await PollTick();
    guard.release();
    if (closing())
        emit closingNoticed();
    emit tickDone();
}

QCoro::Task<void> SupplySession::PollTick()
{
    if (co_await ServeRequests())
        co_return;
    for (PollTickParticipant* p : liveParticipants()) {
        co_await p->applyPendingStep();
        if (closing())
            co_return;
    }

    lastReply_ = co_await Exchange(QStringLiteral("GETD"), QString(), GetdPollTiming);
    if (!IsGoodGetd(lastReply_))
        lastReply_ = co_await SendCommand(QStringLiteral("GETD"), QString(), GetdPollTiming.minLength,
                                         GetdPollTiming.timeout);
    const qint64 replyAtMs = BenchNowMs();
    if (closing())
        co_return;

    ReadoutAction action;
    const GetdReading reading = DecodeGetd(lastReply_);
    const bool ok = IsGoodGetd(lastReply_) && reading.valid;
    SupplyReading taken{SingleSupplyName(), replyAtMs};
    taken.ok = ok;
    if (ok) {
        action = readout_.validReading(reading.volts, reading.amps, reading.constantVoltage);
        taken.volts = readout_.volts();
        taken.amps = readout_.amps();
    } else {
        action = readout_.invalidReading(newestSampleMissing_);
    }
    latestReading_ = taken;
    reportReading(taken);
    emit readoutChanged(action);
}

// ----------------------------------------------------------- request service

QCoro::Task<bool> SupplySession::ServeRequests()
{
    switch (NextRequest(requests_)) {
    case PendingRequest::Voltage:
        co_return co_await serveSetpoint(VoltageSetpoint);
    case PendingRequest::Current:
        co_return co_await serveSetpoint(CurrentSetpoint);
    case PendingRequest::Limits:
        // Cleared first: a press during the sequence applies the boxes again.
        requests_.limitsApplyRequested = false;
        // A press made before a program locked the limits is dropped.
        if (locks_.locked(LockedControl::LimitsApply))
            co_return false;
        co_await ApplyUpperLimits(pendingLimitTexts_[0], pendingLimitTexts_[1]);
        co_return true;
    case PendingRequest::OutputToggle:
        co_await serveOutputToggle();
        co_return false;
    case PendingRequest::None:
        break;
    }
    co_return false;
}

QCoro::Task<bool> SupplySession::serveSetpoint(int index)
{
    const bool voltage = index == VoltageSetpoint;
    const ExchangeTiming& timing = voltage ? VoltSingleTiming : CurrSingleTiming;
    co_await WaitSeconds(timing.pause);
    // Cleared as the request's text is taken: a request made during the
    // exchange is served on a later tick with its own text.
    requests_.setpointPending[index] = false;
    if (closing())
        co_return true;
    const SetpointSend send = SetpointToSend(index, pendingSetpointTexts_[index], presetIndex_, identity_.limits());
    emit setpointTextShown(index, send.boxText);
    co_await SendCommand(voltage ? QStringLiteral("VOLT") : QStringLiteral("CURR"), send.parameter,
                         timing.minLength, timing.timeout);
    reportEvent(QStringLiteral("setpoint"), QStringLiteral("%1=%2 preset=%3")
                                                .arg(voltage ? QStringLiteral("volts") : QStringLiteral("amps"),
                                                     ShortestText(ParseUnitValue(send.boxText)), presetIndex_));
    if (voltage) {
        for (PollTickParticipant* p : liveParticipants()) {
            if (closing())
                break;
            co_await p->afterVoltageSetpoint(send.presetCell);
        }
    }
    // After the preset table's upload too: it shows the active preset's
    // voltage in the box again, so a request made before it would be lost.
    emit setpointSent(index, send.value);
    co_return true;
}

QCoro::Task<void> SupplySession::serveOutputToggle()
{
    // Switching off waits the pause first; switching on goes at once.
    const bool switchOn = !identity_.outputOn;
    if (!switchOn)
        co_await WaitSeconds(SoutTiming.pause);
    const QString reply =
        co_await SendCommand(QStringLiteral("SOUT"), SoutParameter(switchOn), SoutTiming.minLength, SoutTiming.timeout);
    // Without "OK" the request stays and the next tick tries again.
    if (ContainsOk(reply)) {
        requests_.outputToggleRequested = false;
        identity_.outputOn = switchOn;
        reportEvent(QStringLiteral("output"), QStringLiteral("on=%1").arg(identity_.outputOn ? 1 : 0));
        emit outputStateChanged(identity_.outputOn);
        emit outputSwitched(identity_.outputOn);
    }
}

// -------------------------------------------------------------- upper limits

QCoro::Task<float> SupplySession::readBackLimit(bool voltage)
{
    const QString command = voltage ? QStringLiteral("GOVP") : QStringLiteral("GOCP");
    const ExchangeTiming timing = voltage ? GovpTiming : GocpTiming;
    auto decode = [voltage](const QString& reply) { return voltage ? DecodeGovp(reply) : DecodeGocp(reply); };
    QString reply = co_await Exchange(command, QString(), timing);
    co_await WaitSeconds(timing.pause);
    if (LimitReadNeedsResend(reply))
        reply = co_await SendCommand(command, QString(), timing.minLength, timing.timeout);
    float value = decode(reply);
    co_await WaitSeconds(timing.pause);
    if (value == 0) {
        reply = co_await SendCommand(command, QString(), timing.minLength, GovpAfterZeroTimeout);
        value = decode(reply);
    }
    co_return value;
}

QCoro::Task<void> SupplySession::ApplyUpperLimits(QString uvlText, QString uclText)
{
    BusyScope busy(*this);
    const QString uvl = SovpParameter(ParseUnitValue(uvlText));
    const QString ucl = SocpParameter(ParseUnitValue(uclText));

    QString reply = co_await Exchange(QStringLiteral("SOVP"), uvl, SovpTiming);
    if (!ContainsOk(reply))
        co_await SendCommand(QStringLiteral("SOVP"), uvl, SovpTiming.minLength, SovpTiming.timeout);
    const float readUvl = co_await readBackLimit(true);
    identity_.upperVoltageLimit = ClampReadBackLimit(readUvl, identity_.ratedV);

    reply = co_await Exchange(QStringLiteral("SOCP"), ucl, SocpTiming);
    if (!ContainsOk(reply))
        co_await SendCommand(QStringLiteral("SOCP"), ucl, SocpTiming.minLength, SocpTiming.timeout);
    const float readUcl = co_await readBackLimit(false);
    identity_.upperCurrentLimit = ClampReadBackLimit(readUcl, identity_.ratedC);

    reportEvent(QStringLiteral("limits"), QStringLiteral("uvl=%1 ucl=%2")
                                              .arg(ShortestText(identity_.upperVoltageLimit),
                                                   ShortestText(identity_.upperCurrentLimit)));
    // The read-backs go to the status bar only: the boxes keep what was
    // typed, so a failed read-back can never be applied next time.
    emit limitsApplied();
}

// ------------------------------------------------------------ range, presets

QCoro::Task<void> SupplySession::ChangeRange(int rangeDigit)
{
    // The task is made in its own statement: GCC 12 may destroy a temporary
    // of a co_await expression twice.
    QCoro::Task<void> task =
        Exclusive([this, rangeDigit] { return changeRangeLocked(rangeDigit); }, LockedControl::RangeApply);
    co_await std::move(task);
}

QCoro::Task<void> SupplySession::changeRangeLocked(int rangeDigit)
{
    identity_.rangeIndex = QString::number(rangeDigit);
    const QString parameter = SchaParameter(rangeDigit);
    const QString reply = co_await Exchange(QStringLiteral("SCHA"), parameter, SchaTiming);
    if (SchaNeedsResend(reply))
        co_await SendCommand(QStringLiteral("SCHA"), parameter, SchaTiming.minLength, SchaResendTimeout);
    reportEvent(QStringLiteral("range"), QStringLiteral("range=%1").arg(rangeDigit));
    // The new range has new ratings: identify the supply again.
    co_await ConnectSupply();
}

QCoro::Task<void> SupplySession::RecallPreset(int preset, std::optional<LockedControl> startedBy)
{
    QCoro::Task<void> task = Exclusive([this, preset] { return recallPresetLocked(preset); }, startedBy);
    co_await std::move(task);
}

QCoro::Task<void> SupplySession::recallPresetLocked(int preset)
{
    co_await WaitSeconds(0.2f);
    BusyScope busy(*this);
    presetIndex_ = QString::number(preset);

    const QString parameter = SabcParameter(preset);
    QString reply = co_await Exchange(QStringLiteral("SABC"), parameter, SabcTiming);
    co_await WaitSeconds(SabcTiming.pause);
    if (reply.isEmpty())
        co_await SendCommand(QStringLiteral("SABC"), parameter, SabcTiming.minLength, SabcTiming.timeout);
    reportEvent(QStringLiteral("preset"), QStringLiteral("preset=%1").arg(QChar(u'A' + preset)));

    for (int i = 0; i < 3; ++i) {
        reply = co_await Exchange(QStringLiteral("GETS"), GetsParameter(i), GetsTiming);
        co_await WaitSeconds(GetsTiming.pause);
        if (GetsNeedsResend(reply))
            reply = co_await SendCommand(QStringLiteral("GETS"), GetsParameter(i), GetsTiming.minLength,
                                         GetsTiming.timeout);
        const PresetSetting read = DecodeGets(reply);
        identity_.presetTable[i][0] = read.volts;
        identity_.presetTable[i][1] = read.amps;
        emit presetRead(i, read.volts, read.amps);
    }
}

QCoro::Task<bool> SupplySession::SwitchOutputOff()
{
    // A poll tick that falls due meanwhile is skipped (it cannot take the lock).
    auto guard = co_await exchangeLock().guard();
    if (closing() || unloading_)
        co_return false;
    const QString reply = co_await Exchange(QStringLiteral("SOUT"), SoutParameter(false), SoutTiming);
    if (!ContainsOk(reply))
        co_return false;
    requests_.outputToggleRequested = false;
    identity_.outputOn = false;
    emit outputStateChanged(false);
    co_return true;
}

// ------------------------------------------------------------------ goodbye

QCoro::Task<void> SupplySession::SayGoodbye()
{
    pollTimer_.stop();
    // A sequence in flight finishes its exchange first.
    auto guard = co_await exchangeLock().guard();
    if (identity_.ratedV > 0) {
        const QString reply = co_await Exchange(QStringLiteral("ENDS"), QString(), EndsSingleTiming);
        if (reply.isEmpty())
            co_await SendCommand(QStringLiteral("ENDS"), QString(), EndsSingleTiming.minLength,
                                 EndsSingleTiming.timeout);
    }
    pollTimer_.stop();
}

// ---------------------------------------------------------------- reports

void SupplySession::reportEvent(const QString& name, const QString& detail)
{
    if (shared_.events)
        shared_.events->reportEvent(SingleSupplyName(), name, detail);
}

void SupplySession::reportReading(const SupplyReading& reading)
{
    if (shared_.events)
        shared_.events->reportReading(reading);
}

void SupplySession::reportIdentification(bool ok)
{
    if (!shared_.events)
        return;
    const QString address = link_.linkMode() == 0
                                ? link_.serial().devicePath()
                                : QStringLiteral("%1:%2").arg(link_.udp().remoteHost()).arg(link_.udp().remotePort());
    shared_.events->describe({SingleSupplyName(), address, QString(), QString(), identity_.ratedV, identity_.ratedC});
    if (!ok) {
        reportEvent(QStringLiteral("identification_failed"), QStringLiteral("address=%1").arg(address));
        return;
    }
    reportEvent(QStringLiteral("identified"),
                QStringLiteral("model=%1 rated_v=%2 rated_a=%3 range=%4 uvl=%5 ucl=%6 output=%7 address=%8")
                    .arg(identity_.modelCode, ShortestText(identity_.ratedV), ShortestText(identity_.ratedC),
                         identity_.rangeIndex, ShortestText(identity_.upperVoltageLimit),
                         ShortestText(identity_.upperCurrentLimit))
                    .arg(identity_.outputOn ? 1 : 0)
                    .arg(address));
}
