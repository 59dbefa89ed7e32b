#pragma once
#include <QDialog>
#include <array>

#include "multi/session/group_log.h"
#include "multi/session/group_log_workflow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// What the group-log dialog offers of one slot.
struct GroupSelectionEntry {
    bool Connect = false; // listed
    QString Location;
    QString Description;
};
using GroupSelection = std::array<GroupSelectionEntry, MaxSupplies>;

// The selection dialog OutPutFrm ("Print Data Log", "Save Log", "Save xls"):
// one row per listed slot, a pick column toggled by clicks, and for saving
// the table name. Opened without a nested loop; accepted() follows a
// confirmation, finished() every close.
class OutPutFrm : public QDialog {
    Q_OBJECT
public:
    OutPutFrm(int action, const GroupSelection& selection, QWidget* parent = nullptr);

    int action() const { return action_; }
    // The picked slots (valid after accepted()).
    SlotSelection selected() const;
    QString tableName() const;

    void FGrid_Click(int row, int column);
    void CmdOK_Click();
    void CmdSelectAll_Click();

signals:
    // A typed table name was refused: the dialog stays open.
    void nameRefused(const QString& problem);

private:
    void enableConfirm();
    // Longest name: "Group_" + name fits the catalogue's TableName.
    static int MaxTableNameLength();
    int action_;
    QTableWidget* FGrid = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdSelectAll = nullptr; // picks every listed slot
    QWidget* tableNamePanel = nullptr;
    QLineEdit* TextTableName = nullptr;
};
