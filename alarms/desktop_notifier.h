#pragma once
#include <QObject>
#include <QString>

#include "alarms/alarm_rule.h"

// Desktop notifications through the freedesktop notification service on the
// session bus. The call is asynchronous: when there is no bus or no service,
// or the call fails, undelivered() carries the text so that the window can
// show it itself.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void notify(const QString& summary, const QString& body, AlarmSeverity severity);

signals:
    void undelivered(const QString& summary, const QString& body, const QString& why);
};
