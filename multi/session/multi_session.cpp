// The multi-supply console's sequences, top to bottom as they happen on the
// wire.
#include "multi/session/multi_session.h"

#include <QHostAddress>

#include <algorithm>

#include "common/bench_events.h"
#include "common/number_format.h"
#include "multi/session/poll_schedule.h"
#include "multi/session/slot_supply.h"
#include "store/record_set.h"
#include "store/shared_state.h"

namespace {

// Pause after each supply of a pass, and before each "GALL".
constexpr float kPassPause = 0.1f;

} // namespace

std::shared_ptr<MultiSession> MultiSession::create(Store& store, SharedState& shared, ClosingSignal* closing)
{
    return adopt(new MultiSession(store, shared, closing));
}

MultiSession::MultiSession(Store& store, SharedState& shared, ClosingSignal* closing)
    : ConsoleSession(closing), store_(store), shared_(shared), link_(&closing_)
{
    link_.setUnloadConsole([this] { emit closingNoticed(); });
    pollTimer_.setInterval(4000);
    pollTimer_.setTimerType(Qt::PreciseTimer);
    connect(&pollTimer_, &QTimer::timeout, this, &MultiSession::timerFired);
    for (int i = 0; i < MaxSupplies; ++i)
        supplies_[size_t(i)] = new SlotSupply(*this, i);
}

MultiSession::~MultiSession() = default;

QList<Supply*> MultiSession::supplies() const
{
    QList<Supply*> all;
    for (SlotSupply* s : supplies_)
        all.append(s);
    return all;
}

bool MultiSession::openSocket()
{
    return link_.udp().bind(QHostAddress(QHostAddress::AnyIPv4), localPort_);
}

void MultiSession::beginUnloading()
{
    unloading_ = true;
    pollTimer_.stop();
}

void MultiSession::abandon()
{
    pollTimer_.stop();
    unloading_ = true;
    ConsoleSession::abandon();
}

QCoro::Task<QString> MultiSession::exchangeWith(int slot, QString command, QString parameter, ExchangeTiming timing)
{
    const SupplySlot& s = slots_[size_t(slot)];
    if (!HasUsableAddress(s))
        co_return QString();
    if (const qint64 waitMs = pacing_.waitMs(slot); waitMs > 0)
        co_await link_.MultiWaitSeconds(float(waitMs) / 1000.0f);
    link_.setRemote(s.Remote_IP.trimmed(), quint16(s.Remote_Port));
    // Whatever came in before this send belongs to an earlier exchange.
    link_.replies().clear();
    pacing_.sent(slot);
    co_return co_await link_.MultiSendCommand(command, parameter, timing.minLength, timing.timeout);
}

// ---------------------------------------------------------------- roster

QCoro::Task<void> MultiSession::LoadRoster()
{
    const bool wasActive = pollTimer_.isActive();
    pollTimer_.stop();
    auto guard = co_await exchangeLock().guard();
    connectCount_ = 0;
    rosterProblems_.clear();
    for (SupplySlot& slot : slots_)
        slot = SupplySlot();
    settings_.fill(SlotSettings());
    const QList<Record> rows = store_.multiPs().rows();
    const QList<RosterEntry> entries = RosterEntries(rows);
    for (const RosterEntry& entry : entries) {
        if (stopping())
            break;
        SupplySlot& slot = slots_[size_t(entry.slot)];
        CopyRosterRow(*entry.row, slot);
        if (const QString problem = RosterPortProblem(*entry.row); !problem.isEmpty())
            rosterProblems_.append(problem);
        QString reply;
        if (slot.Connect && HasUsableAddress(slot)) {
            co_await link_.MultiWaitSeconds(GallMultiTiming.pause);
            reply = co_await exchangeWith(entry.slot, QStringLiteral("GALL"), QString(), GallMultiTiming);
            if (stopping())
                break;
        }
        const MultiRating rating = RatingFromGall(reply);
        slot.RatedV = rating.ratedV;
        slot.RatedC = rating.ratedC;
        slot.VulValue = rating.vulValue;
        settings_[size_t(entry.slot)] = SettingsFromGall(reply);
        describeSlot(entry.slot);
        if (slot.Connect && HasUsableAddress(slot))
            reportEvent(entry.slot, rating.ratedV > 0 ? QStringLiteral("identified") : QStringLiteral("identification_failed"),
                        QStringLiteral("rated_v=%1 rated_a=%2 vul=%3")
                            .arg(ShortestText(rating.ratedV), ShortestText(rating.ratedC))
                            .arg(rating.vulValue));
        if (slot.Connect)
            ++connectCount_;
    }
    for (int i = 0; i < MaxSupplies; ++i)
        slots_[size_t(i)].Samples.markEnd(0);
    guard.release();
    if (closing()) {
        emit closingNoticed();
        co_return;
    }
    emit rosterLoaded();
    if (wasActive && !stopping())
        pollTimer_.start();
}

QCoro::Task<int> MultiSession::ApplyRosterFlags()
{
    auto guard = co_await exchangeLock().guard();
    connectCount_ = 0;
    int firstVisible = -1;
    const QList<Record> rows = store_.multiPs().rows();
    const QList<RosterEntry> entries = RosterEntries(rows);
    for (const RosterEntry& entry : entries) {
        const Record& row = *entry.row;
        SupplySlot& slot = slots_[size_t(entry.slot)];
        slot.Description = row.text(QStringLiteral("Description"));
        slot.Connect = row.boolean(QStringLiteral("Connect"));
        slot.Visible = row.boolean(QStringLiteral("Visible"));
        describeSlot(entry.slot);
        if (slot.Connect) {
            ++connectCount_;
        } else {
            slot.Samples.markEnd(0);
            slot.Polls = slot.MissedPolls = slot.MissedInRow = 0;
        }
        if (slot.Visible) {
            if (firstVisible < 0)
                firstVisible = entry.slot;
        }
    }
    co_return firstVisible;
}

// ---------------------------------------------------------------- polling

void MultiSession::timerFired()
{
    if (closing()) {
        emit closingNoticed();
        return;
    }
    // A tick that falls due during a pass is skipped: no slot shifts twice.
    if (passRunning_ || unloading_ || !pollingOn_)
        return;
    launch(PollSupplies());
}

QCoro::Task<void> MultiSession::StopPolling()
{
    pollingOn_ = false;
    pollTimer_.stop();
    auto guard = co_await exchangeLock().guard();
}

void MultiSession::StartPolling()
{
    pollingOn_ = true;
    if (!stopping() && !passRunning_)
        pollTimer_.start();
}

void MultiSession::ResumePolling()
{
    pollingOn_ = true;
    launch(PollSupplies());
}

void MultiSession::setSamplePeriod(int seconds)
{
    samplePeriod_ = std::max(seconds, 1);
    pollTimer_.setInterval(samplePeriod_);
}

QCoro::Task<void> MultiSession::PollSupplies()
{
    if (passRunning_ || stopping() || !pollingOn_)
        co_return;
    passRunning_ = true;
    QElapsedTimer started;
    started.start();
    const bool allAtOnce = co_await pollAllAtOnce();
    for (int i = 0; !allAtOnce && i < MaxSupplies && !stopping() && pollingOn_; ++i) {
        if (!slots_[size_t(i)].Connect)
            continue;
        {
            auto guard = co_await exchangeLock().guard();
            if (stopping() || !pollingOn_)
                break;
            SupplySlot& slot = slots_[size_t(i)];
            if (!slot.Connect) // the set-up was closed meanwhile
                continue;
            slot.Samples.shift();
            const QString reply = co_await exchangeWith(i, QStringLiteral("GETD"), QString(), GetdMultiTiming);
            if (stopping())
                break;
            slot.Samples[0] = SampleFromGetd(reply);
            CountPoll(slot, slot.Samples[0].voltage != LogNoReading);
            reportReading(i, slot.Samples[0], BenchNowMs());
        }
        emit slotPolled(i);
        co_await link_.MultiWaitSeconds(kPassPause);
    }
    passRunning_ = false;
    if (closing()) {
        emit closingNoticed();
        co_return;
    }
    if (unloading_ || !pollingOn_)
        co_return;
    ++passes_;
    lastPassMs_ = started.elapsed();
    emit passDone();
    pollTimer_.start(NextPollIntervalMs(samplePeriod_, started.elapsed()));
}

// ---------------------------------------------------------------- slot edits

void MultiSession::setSlotAddress(int slot, const QString& ip, quint16 port)
{
    if (slot < 0 || slot >= MaxSupplies)
        return;
    slots_[size_t(slot)].Remote_IP = ip;
    slots_[size_t(slot)].Remote_Port = port;
}

StoreResult MultiSession::storeSlotScale(int slot, ScaleFamily family, double max, double min)
{
    if (slot < 0 || slot >= MaxSupplies)
        return {};
    SupplySlot& s = slots_[size_t(slot)];
    SupplySlot wanted = s;
    SetSlotScale(wanted, family, max, min);
    const ScaleRange stored = SlotScale(wanted, family);
    const QStringList fields = ScaleFields(family);
    RecordSet& roster = store_.multiPs();
    if (roster.findFirst({{QStringLiteral("ID"), SlotId(slot)}})) {
        roster.edit();
        roster.setField(fields[0], stored.max);
        roster.setField(fields[1], stored.min);
        if (StoreResult r = roster.update(); !r)
            return r;
    }
    SetSlotScale(s, family, max, min);
    return {};
}

// ---------------------------------------------------------------- setpoints

QCoro::Task<void> MultiSession::SendSetpoint(int slot, QString command, QString parameter)
{
    if (slot < 0 || slot >= MaxSupplies)
        co_return;
    auto guard = co_await exchangeLock().guard();
    if (closing())
        co_return;
    const ExchangeTiming timing = command == QLatin1String("VOLT") ? VoltMultiTiming : CurrMultiTiming;
    // The reply is not examined: the next poll shows what the supply does.
    co_await exchangeWith(slot, command, parameter, timing);
    const bool voltage = command == QLatin1String("VOLT");
    SlotSettings& sent = settings_[size_t(slot)];
    (voltage ? sent.volts : sent.amps) = SetpointFromParameter(parameter);
    emit setpointSent(slot, voltage ? 0 : 1, SetpointFromParameter(parameter));
    reportEvent(slot, QStringLiteral("setpoint"),
                QStringLiteral("%1=%2").arg(voltage ? QStringLiteral("volts") : QStringLiteral("amps"),
                                            ShortestText(SetpointFromParameter(parameter))));
}

QCoro::Task<QString> MultiSession::SendLine(int slot, QString command, QString parameter, int minLength,
                                           float timeout)
{
    if (slot < 0 || slot >= MaxSupplies)
        co_return QString();
    auto guard = co_await exchangeLock().guard();
    if (stopping() || !slots_[size_t(slot)].Connect)
        co_return QString();
    if (const qint64 waitMs = pacing_.spacingLeftMs(slot); waitMs > 0)
        co_await link_.MultiWaitSeconds(float(waitMs) / 1000.0f);
    if (stopping())
        co_return QString();
    co_return co_await exchangeWith(slot, command, parameter, ExchangeTiming{minLength, timeout, 0});
}

QCoro::Task<bool> MultiSession::SendOutput(int slot, bool on)
{
    if (slot < 0 || slot >= MaxSupplies)
        co_return false;
    auto guard = co_await exchangeLock().guard();
    if (closing())
        co_return false;
    const QString reply = co_await exchangeWith(slot, QStringLiteral("SOUT"), SoutParameter(on), SoutTiming);
    const bool ok = ContainsOk(reply);
    if (ok) {
        settings_[size_t(slot)].output = on ? 1 : 0;
        reportEvent(slot, QStringLiteral("output"), QStringLiteral("on=%1").arg(on ? 1 : 0));
        emit supplies_[size_t(slot)]->changed();
    }
    co_return ok;
}

QCoro::Task<QStringList> MultiSession::AllOutputsOff(QString announce)
{
    if (!announce.isEmpty())
        for (int i = 0; i < MaxSupplies; ++i)
            if (slots_[size_t(i)].Connect)
                supplies_[size_t(i)]->announceAllOutputsOff(announce);
    QStringList failed;
    for (int i = 0; i < MaxSupplies; ++i) {
        if (!slots_[size_t(i)].Connect)
            continue;
        auto guard = co_await exchangeLock().guard();
        if (closing())
            break;
        const QString reply = co_await exchangeWith(i, QStringLiteral("SOUT"), SoutParameter(false), SoutTiming);
        if (ContainsOk(reply)) {
            settings_[size_t(i)].output = 0;
            reportEvent(i, QStringLiteral("output"), QStringLiteral("on=0"));
            emit supplies_[size_t(i)]->changed();
        } else {
            failed.append(slots_[size_t(i)].ID.isEmpty() ? SlotId(i) : slots_[size_t(i)].ID);
        }
    }
    co_return failed;
}

// ---------------------------------------------------------------- goodbye

QCoro::Task<void> MultiSession::SayGoodbye()
{
    unloading_ = true;
    pollTimer_.stop();
    // The pass ends at its next step; the exchange in flight finishes first.
    auto guard = co_await exchangeLock().guard();
    pollTimer_.stop();
    if (!socketOpen())
        co_return;
    for (int i = 0; i < MaxSupplies && !closing(); ++i)
        if (slots_[size_t(i)].Connect)
            co_await exchangeWith(i, QStringLiteral("ENDS"), QString(), EndsMultiTiming);
}

// ---------------------------------------------------------------- reports

void MultiSession::reportReading(int slot, const MultiSample& sample, qint64 timeMs)
{
    SupplyReading r{SlotSupplyName(slot), timeMs};
    // A pass without a reading (-1) is recorded too, as no reply.
    r.ok = sample.voltage != LogNoReading;
    if (r.ok) {
        r.volts = sample.voltage;
        r.amps = sample.current;
    }
    if (slot >= 0 && slot < MaxSupplies)
        latest_[size_t(slot)] = r;
    if (shared_.events)
        shared_.events->reportReading(r);
}

void MultiSession::reportEvent(int slot, const QString& name, const QString& detail)
{
    if (shared_.events)
        shared_.events->reportEvent(SlotSupplyName(slot), name, detail);
}

void MultiSession::describeSlot(int slot)
{
    if (!shared_.events)
        return;
    const SupplySlot& s = slots_[size_t(slot)];
    const QString address = s.Remote_IP.trimmed().isEmpty()
                                ? QString()
                                : QStringLiteral("%1:%2").arg(s.Remote_IP.trimmed()).arg(s.Remote_Port);
    shared_.events->describe({SlotSupplyName(slot), address, s.Location, s.Description, s.RatedV, s.RatedC});
}
