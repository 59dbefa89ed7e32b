#pragma once
#include <QPointer>
#include <QWidget>

#include "alarms/alarm_rule.h"

class AlarmEngine;
class QLabel;
class QPushButton;
class QTableWidget;

// The alarm list ("Alarms"): one row per alarm, newest first, with its
// time, supply, rule, value and state; "Acknowledge" (CmdAckAlarm) for the
// selected alarm and "Acknowledge all" (CmdAckAll). Acknowledgements carry
// the login name. Follows the engine as alarms change.
class AlarmFrm : public QWidget {
    Q_OBJECT
public:
    explicit AlarmFrm(AlarmEngine& engine, QWidget* parent = nullptr);

    QTableWidget* AlarmGrid = nullptr;
    QPushButton* CmdAckAlarm = nullptr;
    QPushButton* CmdAckAll = nullptr;
    QLabel* LabAlarmSummary = nullptr;

    void refresh();
    void CmdAckAlarm_Click();
    void CmdAckAll_Click();
    // The alarm id of a grid row, or -1.
    int alarmIdAt(int row) const;

private:
    void selectionChanged();

    QPointer<AlarmEngine> engine_;
};

// The text of an alarm's value with the unit of its rule ("17.2 V", "12 s").
QString AlarmValueText(const AlarmRule& rule, double value);
