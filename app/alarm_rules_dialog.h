#pragma once
#include <QDialog>
#include <QPointer>

#include <QCoro/QCoroTask>

#include "alarms/alarm_rules_json.h"

class AlarmEngine;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class Store;

// The alarm rules dialog ("Alarm Rules"): the rules as their JSON file text
// (the README gives the format), edited in place and applied with "Apply",
// imported from and exported to a file. Nothing changes unless every rule is
// good: a fault is shown with its line, and the cursor goes there.
class AlarmRulesFrm : public QDialog {
    Q_OBJECT
public:
    AlarmRulesFrm(Store& store, AlarmEngine& engine, QWidget* parent = nullptr);

    // Stores and applies the text's rules; false (and the fault shown) when
    // they are refused.
    bool CmdApplyRules_Click();
    void CmdImportRules_Click();
    void CmdExportRules_Click();

private:
    QCoro::Task<void> importRules();
    QCoro::Task<void> exportRules();
    bool apply(const QByteArray& json);
    void showFault(const AlarmRulesRead& read);

    Store& store_;
    QPointer<AlarmEngine> engine_;
    QPlainTextEdit* TxtAlarmRules = nullptr;
    QLabel* LabRulesStatus = nullptr;
    QPushButton* CmdApplyRules = nullptr;
    QPushButton* CmdImportRules = nullptr;
    QPushButton* CmdExportRules = nullptr;
    QPushButton* CmdCloseRules = nullptr;
};
