#pragma once
#include <QObject>
#include <QPointer>

#include "alarms/desktop_notifier.h"

class AlarmEngine;
class QStatusBar;

// Tells the operator of every raised alarm: a desktop notification, or,
// where the desktop has no notification service, a message in the main
// window's status bar; and a beep when the sound is on.
class AlarmNotices : public QObject {
    Q_OBJECT
public:
    AlarmNotices(AlarmEngine& engine, QStatusBar* statusBar, QObject* parent);

    // A beep with each notice.
    void setSoundOn(bool on) { soundOn_ = on; }
    bool soundOn() const { return soundOn_; }
    DesktopNotifier& notifier() { return notifier_; }

private:
    bool soundOn_ = false;
    void raised(int id);

    QPointer<AlarmEngine> engine_;
    QPointer<QStatusBar> statusBar_;
    DesktopNotifier notifier_;
};
