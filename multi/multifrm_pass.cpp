// The multi-supply console's pass control: one by one or all at once, kept
// per bench in the store, and the sample periods each allows.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include "ui/prompter.h"
#include "multi/multifrm.h"
#include "multi/session/pass_mode.h"
#include "multi/session/poll_schedule.h"
#include "store/settings.h"
#include "store/settings_keys.h"
#include "store/store.h"

void MultiFrm::buildPassControl(QHBoxLayout* strip)
{
    strip->addSpacing(12);
    auto* label = new QLabel(QStringLiteral("Pass:"), this);
    label->setObjectName(QStringLiteral("LabPassMode"));
    strip->addWidget(label);
    passModeBox_ = new QComboBox(this);
    passModeBox_->setObjectName(QStringLiteral("CmbPassMode"));
    passModeBox_->addItems(PassModeEntries());
    passModeBox_->setToolTip(QStringLiteral("How a poll pass asks the supplies"));
    strip->addWidget(passModeBox_);
    connect(passModeBox_, &QComboBox::activated, this, &MultiFrm::passModeChosen);
    connect(session_.get(), &MultiSession::sharedAddressFound, this,
            [this](const QString& ids) { launch(noticeSharedAddress(ids)); });
    connect(session_.get(), &MultiSession::rosterLoaded, this, [this] {
        if (!session_->rosterProblems().isEmpty())
            launch(noticeRosterProblems(session_->rosterProblems()));
    });
}

void MultiFrm::readPassMode()
{
    const PassMode mode = StoredPassMode(store_);
    session_->setPassMode(mode);
    passModeBox_->setCurrentIndex(int(mode));
    showSamplePeriods();
}

void MultiFrm::passModeChosen()
{
    const PassMode mode = passModeBox_->currentIndex() == int(PassMode::AllAtOnce) ? PassMode::AllAtOnce
                                                                                  : PassMode::OneByOne;
    if (mode == session_->passMode())
        return;
    // The choice holds for this session even when the store refuses it.
    if (const StoreResult r = WriteSetting(store_.sys(), QLatin1String(SettingKey::PassMode), PassModeSettingText(mode));
        !r)
        reportStoreFailure(QStringLiteral("The pass choice"), r.error);
    session_->setPassMode(mode);
    passModeBox_->setToolTip(QStringLiteral("How a poll pass asks the supplies"));
    showSamplePeriods();
}

void MultiFrm::showSamplePeriods()
{
    const QStringList entries = SamplePeriodEntriesFor(session_->passMode());
    samplePeriodBox_->clear();
    samplePeriodBox_->addItems(entries);
    selectSamplePeriod(groupLogs_->shownPeriod());
    // "1S" and "2S" are gone one by one: live polling takes the shortest left.
    const int period = session_->samplePeriod();
    if (showing() == Showing::Live && period >= 1 && period < SamplePeriodFromText(entries.value(0))) {
        samplePeriodBox_->setCurrentIndex(0);
        samplePeriodChosen();
    }
}

void MultiFrm::selectSamplePeriod(int seconds)
{
    QStringList entries;
    for (int i = 0; i < samplePeriodBox_->count(); ++i)
        entries.append(samplePeriodBox_->itemText(i));
    samplePeriodBox_->setCurrentIndex(SamplePeriodEntryIn(entries, seconds));
}

QCoro::Task<void> MultiFrm::noticeRosterProblems(QStringList problems)
{
    co_await Prompter::current().notice(this, problems.join(QLatin1Char('\n')));
}

QCoro::Task<void> MultiFrm::noticeSharedAddress(QString ids)
{
    const QString text = QStringLiteral("Slots %1 share an address and port: their replies cannot be told apart. "
                                        "This bench is polled one by one until each connected supply has its own.")
                             .arg(ids);
    passModeBox_->setToolTip(text);
    co_await Prompter::current().notice(this, text);
}
