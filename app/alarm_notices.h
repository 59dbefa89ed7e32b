#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "alarms/desktop_notifier.h"

class AlarmEngine;
struct Alarm;
class QStatusBar;

// Tells the operator of every raised alarm: a desktop notification, or,
// where the desktop has no notification service, a message in the main
// window's status bar; and a beep when the sound is on. Alarms raised
// together are told most severe first; the status bar shows the most severe
// open alarm, so a chattering warning never hides a critical one. A shelved
// alarm, or one of a supply out of service, is not told; a shelved one
// still open when its time is over is told then.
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
    void tellWaiting();
    void showWorstInStatusBar();
    static QString Summary(const Alarm& a);
    static QString Body(const Alarm& a);

    QPointer<AlarmEngine> engine_;
    QPointer<QStatusBar> statusBar_;
    DesktopNotifier notifier_;
    QList<int> waiting_;
    QTimer tellTimer_;
    // The desktop has no notification service: notices go to the status bar.
    bool inStatusBar_ = false;
};
