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
    CmbPassMode = new QComboBox(this);
    CmbPassMode->setObjectName(QStringLiteral("CmbPassMode"));
    CmbPassMode->addItems(PassModeEntries());
    CmbPassMode->setToolTip(QStringLiteral("How a poll pass asks the supplies"));
    strip->addWidget(CmbPassMode);
    connect(CmbPassMode, &QComboBox::activated, this, &MultiFrm::CmbPassMode_Click);
    connect(session_.get(), &MultiSession::sharedAddressFound, this,
            [this](const QString& ids) { launch(noticeSharedAddress(ids)); });
}

void MultiFrm::readPassMode()
{
    const PassMode mode = PassModeFromSetting(
        ReadSettingOrDefault(store_.sys(), QLatin1String(SettingKey::PassMode), PassModeSettingText(PassMode::OneByOne)));
    session_->setPassMode(mode);
    CmbPassMode->setCurrentIndex(int(mode));
    showSamplePeriods();
}

void MultiFrm::CmbPassMode_Click()
{
    const PassMode mode = CmbPassMode->currentIndex() == int(PassMode::AllAtOnce) ? PassMode::AllAtOnce
                                                                                  : PassMode::OneByOne;
    if (mode == session_->passMode())
        return;
    // The choice holds for this session even when the store refuses it.
    if (const StoreResult r = WriteSetting(store_.sys(), QLatin1String(SettingKey::PassMode), PassModeSettingText(mode));
        !r)
        reportStoreFailure(QStringLiteral("The pass choice"), r.error);
    session_->setPassMode(mode);
    CmbPassMode->setToolTip(QStringLiteral("How a poll pass asks the supplies"));
    showSamplePeriods();
}

void MultiFrm::showSamplePeriods()
{
    const QStringList entries = SamplePeriodEntriesFor(session_->passMode());
    CmbSample->clear();
    CmbSample->addItems(entries);
    selectSamplePeriod(session_->SamplePeriod);
    // "1S" and "2S" are gone one by one: live polling takes the shortest left.
    if (showing() == Showing::Live && session_->SamplePeriod >= 1
        && session_->SamplePeriod < SamplePeriodFromText(entries.value(0))) {
        CmbSample->setCurrentIndex(0);
        CmbSample_Click();
    }
}

void MultiFrm::selectSamplePeriod(int seconds)
{
    QStringList entries;
    for (int i = 0; i < CmbSample->count(); ++i)
        entries.append(CmbSample->itemText(i));
    CmbSample->setCurrentIndex(SamplePeriodEntryIn(entries, seconds));
}

QCoro::Task<void> MultiFrm::noticeSharedAddress(QString ids)
{
    const QString text = QStringLiteral("Slots %1 share an address and port: their replies cannot be told apart. "
                                        "This bench is polled one by one until each connected supply has its own.")
                             .arg(ids);
    CmbPassMode->setToolTip(text);
    co_await Prompter::current().notice(this, text);
}
