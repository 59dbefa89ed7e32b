#include "service/single_service.h"

#include <QDateTime>

#include "link/local_addresses.h"
#include "service/systemd_notify.h"
#include "single/session/link_settings.h"
#include "single/session/step_runner.h"
#include "store/store.h"

namespace {
// The console's first supply address, the one it identifies on opening.
const QString FirstSupplyAddress = QStringLiteral("00");

bool SameLink(const LinkSettings& a, const LinkSettings& b)
{
    return a.linkMode == b.linkMode && a.remoteIp == b.remoteIp && a.remotePort == b.remotePort &&
           a.localIp == b.localIp && a.localPort == b.localPort;
}
} // namespace

SingleService::SingleService(Store& store, BenchEvents& events, Program program, QObject* parent)
    : QObject(parent), program_(program)
{
    shared_.events = &events;
    alarms_ = std::make_unique<BenchAlarms>(store, events);
    console_ = std::make_unique<SingleConsole>(store, shared_, nullptr);
    session_ = console_->sessionPtr();
    steps_ = &console_->steps();
    // Before the alarms' feed: the identification is logged before what it raises.
    connect(session_.get(), &SupplySession::identified, this, &SingleService::onIdentified);
    console_->attachAlarms(alarms_->engine());
    connect(&alarms_->engine(), &AlarmEngine::linkChanged, this, &SingleService::onLinkChanged);
    connect(console_.get(), &SingleConsole::stepProgramStoppedByAlarm, this, [this](int id) {
        const Alarm* a = alarms_->engine().alarm(id);
        qWarning("steps: the program was stopped at cycle %d by the alarm %s", cycle_,
                 a ? qPrintable(a->rule.name) : "?");
    });
    // The watchdog is petted after a poll, at most every few seconds.
    watchdogPetted_.start();
    connect(session_.get(), &SupplySession::tickDone, this, [this] {
        if (watchdogPetted_.elapsed() < WatchdogPetIntervalMs)
            return;
        watchdogPetted_.restart();
        SystemdNotify::watchdog();
    });
    connect(steps_, &StepRunner::currentStepChanged, this, &SingleService::onStepShown);
    connect(steps_, &StepRunner::finished, this, [this] {
        qInfo("steps: the program ended after %d cycles; the supply is still polled", cycle_);
    });
}

SingleService::~SingleService()
{
    // Abandons the session; the step runner goes with the console.
    console_.reset();
}

void SingleService::onLinkChanged(int supply)
{
    const AlarmEngine& engine = alarms_->engine();
    const LinkStatus status = engine.linkStatus(supply);
    if (status == LinkStatus::Online)
        qInfo("single: replies again");
    else
        qWarning("single: %s since %s", status == LinkStatus::NoReply ? "no reply" : "not identified",
                 qPrintable(QDateTime::fromMSecsSinceEpoch(engine.linkSinceMs(supply), Qt::UTC)
                                .toString(Qt::ISODateWithMs)));
}

void SingleService::start()
{
    session_->launch(loadAndIdentify());
}

QCoro::Task<void> SingleService::loadAndIdentify()
{
    session_->reportEvent(QStringLiteral("console_open"), QStringLiteral("console=single"));
    if (program_.run) {
        if (!steps_->load())
            qWarning("steps: the step table cannot be read from the store");
        steps_->setCycleText(QString::number(program_.cycles));
    }
    co_await session_->load();
    if (stopping_)
        co_return;
    qInfo("single: %s", qPrintable(linkText()));
    // Identifies, then starts the poll timer.
    co_await session_->changeAddress(FirstSupplyAddress);
    if (stopping_)
        co_return;
    emit started();
}

QString SingleService::linkText() const
{
    const LinkSettings& s = session_->linkSettings();
    if (s.linkMode == 0)
        return QStringLiteral("serial link %1, supply address %2")
            .arg(session_->link().serial().devicePath(), FirstSupplyAddress);
    return QStringLiteral("UDP link to %1:%2 from %3:%4, supply address %5")
        .arg(s.remoteIp)
        .arg(s.remotePort)
        .arg(session_->link().udp().localIp())
        .arg(session_->link().udp().boundPort())
        .arg(FirstSupplyAddress);
}

void SingleService::onIdentified(bool ok)
{
    const SupplyIdentity& id = session_->identity();
    if (!ok) {
        qWarning("single: no supply answered at address %s", qPrintable(session_->supplyAddress()));
        return;
    }
    qInfo("single: supply %s identified (%g V, %g A)", qPrintable(id.modelCode), double(id.ratedV),
          double(id.ratedC));
    if (!program_.run || programStarted_ || stopping_)
        return;
    programStarted_ = true;
    const QString refused = steps_->runDisabledReason();
    if (!refused.isEmpty() || !steps_->start(StepRunner::ActivePreset)) {
        qWarning("steps: the program does not start: %s", qPrintable(refused));
        return;
    }
    qInfo("steps: the program starts with preset %c, %d steps, %s", char('A' + session_->presetIndex().toInt()),
          StepCount(steps_->steps()),
          steps_->cycles() == 0 ? "endless" : qPrintable(QStringLiteral("%1 cycles").arg(steps_->cycles())));
}

void SingleService::onStepShown(int step)
{
    if (step <= 0)
        return;
    if (step == 1)
        ++cycle_;
    qInfo("steps: step %d of %d, cycle %d", step, steps_->stepCount(), cycle_);
}

void SingleService::reload()
{
    if (stopping_)
        return;
    alarms_->readRules();
    const QStringList locals = LocalIpv4Addresses();
    const QString first = locals.isEmpty() ? QString() : locals.first();
    const QString socketIp = session_->link().udp().localIp();
    LinkSettings stored = LoadLinkSettings(session_->store().sys(), socketIp.isEmpty() ? first : socketIp, first);
    if (SameLink(stored, session_->linkSettings())) {
        qInfo("reload: the link settings are unchanged");
        return;
    }
    if (steps_->isRunning()) {
        qWarning("reload: the step program runs; the new link settings are taken by a reload after it ends");
        return;
    }
    qInfo("reload: the link settings changed; the supply is identified again");
    session_->launch(session_->applyLinkSettings(stored));
}

void SingleService::stop()
{
    if (stopping_)
        return;
    stopping_ = true;
    if (steps_->isRunning()) {
        steps_->stop();
        qInfo("steps: the program was stopped at cycle %d", cycle_);
    }
    session_->launch(shutDown());
}

QCoro::Task<void> SingleService::shutDown()
{
    const bool identified = session_->identity().ratedV > 0;
    co_await session_->shutDown();
    session_->reportEvent(QStringLiteral("console_close"), QStringLiteral("console=single"));
    qInfo("single: %s", identified ? "goodbye said to the supply" : "no supply was identified");
    emit stopped();
}
