#include "app/alarm_notices.h"

#include <QApplication>
#include <QStatusBar>

#include "alarms/alarm_engine.h"
#include "app/alarmfrm.h"

AlarmNotices::AlarmNotices(AlarmEngine& engine, QStatusBar* statusBar, QObject* parent)
    : QObject(parent), engine_(&engine), statusBar_(statusBar)
{
    connect(&engine, &AlarmEngine::alarmRaised, this, &AlarmNotices::raised);
    connect(&notifier_, &DesktopNotifier::undelivered, this,
            [this](const QString& summary, const QString& body, const QString&) {
                if (statusBar_)
                    statusBar_->showMessage(summary + QStringLiteral(": ") + body);
            });
}

void AlarmNotices::raised(int id)
{
    const Alarm* a = engine_ ? engine_->alarm(id) : nullptr;
    if (!a)
        return;
    const QString summary = QStringLiteral("Alarm %1 on %2").arg(a->rule.name, a->supply);
    QString body = QStringLiteral("%1 %2 (%3)").arg(AlarmKindName(a->rule.kind), AlarmValueText(a->rule, a->raisedValue()),
                                                    AlarmSeverityName(a->rule.severity));
    if (a->rule.action != AlarmAction::Notify)
        body += QStringLiteral(", ") + AlarmActionName(a->rule.action);
    notifier_.notify(summary, body, a->rule.severity);
    if (soundOn_)
        QApplication::beep();
}
