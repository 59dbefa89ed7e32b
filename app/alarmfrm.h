#pragma once
#include <QPointer>
#include <QWidget>

#include "alarms/alarm_rule.h"

class AlarmEngine;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The alarm list ("Alarms"): one row per alarm, the open ones first, most
// severe first (the newest first among equals), then the cleared ones
// newest first; with its time, supply, rule, value, state (shelved, out of
// service, switch-off not confirmed) and the rule's guidance.
// "Acknowledge" (CmdAckAlarm) for the selected alarms, "Acknowledge all"
// (CmdAckAll), "Shelve" (CmdShelveAlarm) the selected alarms for
// TxtShelveMinutes minutes (they return by themselves), and "Out of service"
// (CmdOutOfService) for the supply chosen in CmbServiceSupply, which puts it
// back in service when it is out. Every action carries the login name.
// Follows the engine as alarms change.
class AlarmFrm : public QWidget {
    Q_OBJECT
public:
    explicit AlarmFrm(AlarmEngine& engine, QWidget* parent = nullptr);

    void refresh();
    void CmdAckAlarm_Click();
    void CmdAckAll_Click();
    void CmdShelveAlarm_Click();
    void CmdOutOfService_Click();
    // The alarm id of a grid row, or -1.
    int alarmIdAt(int row) const;

private:
    void selectionChanged();
    // The alarm ids of the selected rows (taken first: an action may refresh the grid).
    QList<int> selectedIds() const;

    QPointer<AlarmEngine> engine_;
    QTableWidget* AlarmGrid = nullptr;
    QPushButton* CmdAckAlarm = nullptr;
    QPushButton* CmdAckAll = nullptr;
    QLabel* LabAlarmSummary = nullptr;
    QSpinBox* TxtShelveMinutes = nullptr;
    QPushButton* CmdShelveAlarm = nullptr;
    QComboBox* CmbServiceSupply = nullptr;
    QPushButton* CmdOutOfService = nullptr;
};

// The text of an alarm's value with the unit of its rule ("17.2 V", "12 s").
QString AlarmValueText(const AlarmRule& rule, double value);
