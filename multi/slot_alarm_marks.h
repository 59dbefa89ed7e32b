#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

#include "alarms/alarm_rule.h"
#include "store/store.h"

class AlarmEngine;
class MultiAlarmFeed;
class MultiFrm;

// Drawn over one thumbnail: its frame in the colour of the supply's state
// (the most severe open alarm's: critical red, warning amber, info blue;
// amber while it does not answer; grey out of service), the rule's name of
// that alarm along the top ("OUT OF SERVICE" there while it is), and, while
// it does not answer, the state and its age ("NO REPLY 00:01:23") where the
// digit panel shows blanks then (along the bottom when the panel is hidden).
// Lets every click through.
class SlotStateMark : public QWidget {
    Q_OBJECT
public:
    SlotStateMark(int slot, QWidget* thumbnail, QWidget* digitPanel);
    // `rule` empty: no open alarm.
    void setState(const QString& linkText, const QString& rule = QString(),
                  AlarmSeverity severity = AlarmSeverity::Warning, bool outOfService = false);
    QString linkText() const { return linkText_; }
    bool alarmed() const { return !rule_.isEmpty(); }
    QString ruleText() const { return outOfService_ ? QStringLiteral("OUT OF SERVICE") : rule_; }
    AlarmSeverity severity() const { return severity_; }
    QColor frameColour() const;
    static QColor SeverityColour(AlarmSeverity severity);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> digitPanel_;
    QString linkText_;
    QString rule_;
    AlarmSeverity severity_ = AlarmSeverity::Warning;
    bool outOfService_ = false;
};

// The multi-supply console's link states and alarms on screen: one mark per
// thumbnail and a red digit panel while an alarm of its supply is open,
// kept up to date from the alarm engine (ages once a second).
class SlotAlarmMarks : public QObject {
    Q_OBJECT
public:
    SlotAlarmMarks(MultiFrm* console, AlarmEngine& engine, const MultiAlarmFeed& feed);
    SlotStateMark* mark(int slot) const { return marks_[size_t(slot)]; }
    void refresh();

private:
    QPointer<MultiFrm> console_;
    QPointer<AlarmEngine> engine_;
    std::array<int, MaxSupplies> handles_{};
    std::array<SlotStateMark*, MaxSupplies> marks_{};
    QTimer ageTimer_;
};

// Joins a multi-supply console to the bench's alarm engine: the slots' poll
// results feed it, the session carries out the safety actions and the
// thumbnails show each supply's link state and alarms.
void AttachMultiAlarms(MultiFrm* console, AlarmEngine& engine);
