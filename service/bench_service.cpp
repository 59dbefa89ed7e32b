#include "service/bench_service.h"

#include <QDateTime>
#include <QtGlobal>

#include "common/bench_events.h"
#include "multi/session/pass_mode.h"
#include "multi/session/poll_schedule.h"
#include "service/systemd_notify.h"

namespace {
QString slotAddress(const SupplySlot& s)
{
    return QStringLiteral("%1:%2").arg(s.Remote_IP.trimmed()).arg(s.Remote_Port);
}
} // namespace

BenchService::BenchService(Store& store, BenchEvents& events, int samplePeriod, quint16 localPort, QObject* parent)
    : QObject(parent), store_(store), localPort_(localPort), samplePeriod_(samplePeriod)
{
    shared_.events = &events;
    session_ = MultiSession::create(store, shared_, nullptr);
    session_->setLocalPort(localPort);
    // Before the alarms' feed: a supply's first reply is logged before what it raises.
    connect(session_.get(), &MultiSession::slotPolled, this, &BenchService::onSlotPolled);
    alarms_ = std::make_unique<BenchAlarms>(store, events, session_);
    connect(&alarms_->engine(), &AlarmEngine::linkChanged, this, &BenchService::onLinkChanged);
    connect(session_.get(), &MultiSession::passDone, this, [this] {
        ++summaryPasses_;
        checkPassLength();
        SystemdNotify::watchdog();
    });
    summaryTimer_.setInterval(SummaryIntervalMs);
    connect(&summaryTimer_, &QTimer::timeout, this, &BenchService::logSummary);
}

BenchService::~BenchService()
{
    session_->abandon();
}

int BenchService::connectedCount() const
{
    int count = 0;
    for (int i = 0; i < MaxSupplies; ++i)
        if (session_->slot(i).Connect)
            ++count;
    return count;
}

bool BenchService::start(QString* error)
{
    if (!session_->openSocket()) {
        *error = QStringLiteral("cannot open the bench's local UDP port %1: another program (or the "
                                "multi-supply console) uses it")
                     .arg(localPort_);
        return false;
    }
    session_->TimerGETD().setSingleShot(true);
    session_->launch(loadAndPoll(samplePeriod_));
    summaryTimer_.start();
    return true;
}

void BenchService::reload(int samplePeriod)
{
    if (stopping_)
        return;
    samplePeriod_ = samplePeriod;
    alarms_->readRules();
    session_->launch(loadAndPoll(samplePeriod));
}

QCoro::Task<void> BenchService::loadAndPoll(int samplePeriod)
{
    // LoadRoster waits for the exchange lock: a pass in flight ends first.
    co_await session_->LoadRoster();
    if (stopping_)
        co_return;
    announced_.fill(false);
    passLengthWarned_ = false;
    for (const QString& problem : session_->rosterProblems())
        qWarning("bench: %s", qPrintable(problem));
    // The pass mode is the console's, as stored.
    session_->setPassMode(StoredPassMode(store_));
    session_->setSamplePeriod(samplePeriod);
    const bool oneByOne = session_->passMode() == PassMode::OneByOne;
    qInfo("bench: %d supplies connected, polled %s every %d s", connectedCount(),
          oneByOne ? "one by one" : "all at once", samplePeriod);
    // The console offers no period below its shortest one-by-one entry.
    const int shortest = SamplePeriodFromText(SamplePeriodEntriesFor(PassMode::OneByOne).value(0));
    if (oneByOne && samplePeriod < shortest && connectedCount() > 1)
        qWarning("bench: a pass one by one takes a reply wait and a pause for each supply, so passes may come "
                 "later than every %d s (the console offers %d s and more one by one); set PassMode to 1 "
                 "(all at once) or a longer --sample-period",
                 samplePeriod, shortest);
    if (connectedCount() == 0)
        qWarning("bench: no roster row is connected, so nothing is polled; connect supplies in the multi-supply "
                 "console's Connect panel (same store), then reload (SIGHUP)");
    emit started();
    session_->StartPolling();
}

void BenchService::checkPassLength()
{
    if (passLengthWarned_ || stopping_)
        return;
    const qint64 passMs = session_->lastPassMs();
    if (passMs <= qint64(samplePeriod_) * 1000)
        return;
    passLengthWarned_ = true;
    qWarning("bench: a pass took %.1f s, longer than the sample period of %d s: readings come every %.1f s%s",
             double(passMs) / 1000, samplePeriod_, double(passMs) / 1000,
             session_->passMode() == PassMode::OneByOne ? " (polled one by one; PassMode 1 polls all at once)" : "");
}

void BenchService::stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    summaryTimer_.stop();
    session_->launch(goodbye());
}

QCoro::Task<void> BenchService::goodbye()
{
    const int connected = connectedCount();
    co_await session_->SayGoodbye();
    qInfo("bench: goodbye said to %d supplies", connected);
    emit stopped();
}

void BenchService::onSlotPolled(int slot)
{
    // Later changes come from the alarm engine's link state.
    if (announced_[size_t(slot)])
        return;
    const SupplySlot& s = session_->slot(slot);
    if (s.Samples[0].voltage == LogNoReading)
        return;
    // A link known lost comes back through the engine ("replies again").
    if (alarms_->engine().linkStatus(alarms_->supplyHandle(slot)) != LinkStatus::Online)
        return;
    announced_[size_t(slot)] = true;
    qInfo("%s (%s): replies", qPrintable(SlotSupplyName(slot)), qPrintable(slotAddress(s)));
}

void BenchService::onLinkChanged(int supply)
{
    const AlarmEngine& engine = alarms_->engine();
    for (int i = 0; i < MaxSupplies; ++i) {
        if (alarms_->supplyHandle(i) != supply)
            continue;
        announced_[size_t(i)] = true;
        const SupplySlot& s = session_->slot(i);
        const LinkStatus status = engine.linkStatus(supply);
        if (status == LinkStatus::Online)
            qInfo("%s (%s): replies again", qPrintable(SlotSupplyName(i)), qPrintable(slotAddress(s)));
        else
            qWarning("%s (%s): %s since %s", qPrintable(SlotSupplyName(i)), qPrintable(slotAddress(s)),
                     status == LinkStatus::NoReply ? "no reply" : "not identified",
                     qPrintable(QDateTime::fromMSecsSinceEpoch(engine.linkSinceMs(supply), Qt::UTC)
                                    .toString(Qt::ISODateWithMs)));
        return;
    }
}

void BenchService::logSummary()
{
    int replying = 0;
    int silent = 0;
    qint64 polls = 0;
    qint64 missed = 0;
    for (int i = 0; i < MaxSupplies; ++i) {
        const SupplySlot& s = session_->slot(i);
        if (!s.Connect)
            continue;
        const bool replies = announced_[size_t(i)] && alarms_->engine().linkStatus(alarms_->supplyHandle(i)) == LinkStatus::Online;
        (replies ? replying : silent)++;
        polls += s.Polls;
        missed += s.MissedPolls;
    }
    qInfo("summary: %d passes in the last hour, last pass %lld ms; %d supplies replying, %d not; "
          "%lld polls, %lld missed since the roster was loaded; %d alarms open, %d not acknowledged",
          summaryPasses_, static_cast<long long>(session_->lastPassMs()), replying, silent,
          static_cast<long long>(polls), static_cast<long long>(missed), alarms_->engine().openCount(),
          alarms_->engine().unacknowledgedCount());
    summaryPasses_ = 0;
}
