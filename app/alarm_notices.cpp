#include "app/alarm_notices.h"

#include <QApplication>
#include <QStatusBar>

#include <algorithm>

#include "alarms/alarm_engine.h"
#include "app/alarmfrm.h"

AlarmNotices::AlarmNotices(AlarmEngine& engine, QStatusBar* statusBar, QObject* parent)
    : QObject(parent), engine_(&engine), statusBar_(statusBar)
{
    // Raises of one poll or one action come together: told in one go,
    // most severe first.
    tellTimer_.setSingleShot(true);
    tellTimer_.setInterval(0);
    connect(&tellTimer_, &QTimer::timeout, this, &AlarmNotices::tellWaiting);
    connect(&engine, &AlarmEngine::alarmRaised, this, &AlarmNotices::raised);
    connect(&engine, &AlarmEngine::shelvingEnded, this, &AlarmNotices::raised);
    connect(&engine, &AlarmEngine::alarmChanged, this, [this] {
        if (inStatusBar_)
            showWorstInStatusBar();
    });
    connect(&notifier_, &DesktopNotifier::undelivered, this, [this](const QString&, const QString&, const QString&) {
        inStatusBar_ = true;
        showWorstInStatusBar();
    });
}

QString AlarmNotices::Summary(const Alarm& a)
{
    return QStringLiteral("Alarm %1 on %2").arg(a.rule.name, a.supply);
}

QString AlarmNotices::Body(const Alarm& a)
{
    QString body = QStringLiteral("%1 %2 (%3)").arg(AlarmKindName(a.rule.kind), AlarmValueText(a.rule, a.raisedValue()),
                                                    AlarmSeverityName(a.rule.severity));
    if (a.rule.action != AlarmAction::Notify)
        body += QStringLiteral(", ") + AlarmActionName(a.rule.action);
    if (!a.rule.guidance.isEmpty())
        body += QStringLiteral(" - ") + a.rule.guidance;
    return body;
}

void AlarmNotices::raised(int id)
{
    waiting_.append(id);
    tellTimer_.start();
}

void AlarmNotices::tellWaiting()
{
    QList<const Alarm*> told;
    for (int id : std::as_const(waiting_))
        if (const Alarm* a = engine_ ? engine_->alarm(id) : nullptr;
            a && a->state != AlarmState::Cleared && engine_->tells(*a) && !told.contains(a))
            told.append(a);
    waiting_.clear();
    std::stable_sort(told.begin(), told.end(),
                     [](const Alarm* a, const Alarm* b) { return a->rule.severity > b->rule.severity; });
    for (const Alarm* a : told)
        notifier_.notify(Summary(*a), Body(*a), a->rule.severity);
    if (!told.isEmpty() && soundOn_)
        QApplication::beep();
}

void AlarmNotices::showWorstInStatusBar()
{
    if (!statusBar_ || !engine_)
        return;
    for (const Alarm* a : engine_->openBySeverity())
        if (engine_->tells(*a)) {
            statusBar_->showMessage(Summary(*a) + QStringLiteral(": ") + Body(*a));
            return;
        }
    statusBar_->clearMessage();
}
