#include "multi/outputfrm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

OutPutFrm::OutPutFrm(int action, const GroupSelection& selection, QWidget* parent)
    : QDialog(parent), action_(action)
{
    setObjectName(QStringLiteral("OutPutFrm"));
    setWindowTitle(action == GroupSave     ? QStringLiteral("Save Log")
                   : action == GroupExport ? QStringLiteral("Save xls")
                                           : QStringLiteral("Print Data Log"));
    auto* layout = new QVBoxLayout(this);
    tableNamePanel = new QWidget(this);
    tableNamePanel->setObjectName(QStringLiteral("PanelTableName"));
    auto* nameRow = new QHBoxLayout(tableNamePanel);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->addWidget(new QLabel(QStringLiteral("Table Name :"), tableNamePanel));
    TextTableName = new QLineEdit(tableNamePanel);
    TextTableName->setObjectName(QStringLiteral("TextTableName"));
    TextTableName->setMaxLength(MaxTableNameLength());
    nameRow->addWidget(TextTableName, 1);
    tableNamePanel->setVisible(action == GroupSave);
    layout->addWidget(tableNamePanel);

    FGrid = new QTableWidget(this);
    FGrid->setObjectName(QStringLiteral("FGrid"));
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->verticalHeader()->hide();
    FGrid->setColumnCount(5);
    FGrid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("Location"), QStringLiteral("Connect"),
                                      action == GroupPrint ? QStringLiteral("Print") : QStringLiteral("Save"),
                                      QStringLiteral("Description")});
    for (int i = 0; i < MaxSupplies; ++i) {
        const GroupSelectionEntry& e = selection[size_t(i)];
        if (!e.Connect)
            continue;
        const int r = FGrid->rowCount();
        FGrid->insertRow(r);
        const QString cells[5] = {SlotId(i), e.Location, QStringLiteral("Y"), QString(), e.Description};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c != 1 && c != 4)
                item->setTextAlignment(Qt::AlignCenter);
            FGrid->setItem(r, c, item);
        }
    }
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->resizeColumnsToContents();
    layout->addWidget(FGrid, 1);
    connect(FGrid, &QTableWidget::cellClicked, this, &OutPutFrm::FGrid_Click);

    auto* buttons = new QHBoxLayout;
    CmdSelectAll = new QPushButton(QStringLiteral("Select All"), this);
    CmdSelectAll->setObjectName(QStringLiteral("CmdSelectAll"));
    CmdSelectAll->setAutoDefault(false);
    CmdSelectAll->setEnabled(FGrid->rowCount() > 0);
    buttons->addWidget(CmdSelectAll);
    connect(CmdSelectAll, &QPushButton::clicked, this, &OutPutFrm::CmdSelectAll_Click);
    buttons->addStretch(1);
    CmdOK = new QPushButton(action == GroupPrint ? QStringLiteral("Print") : QStringLiteral("Save"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdOK->setEnabled(false);
    CmdOK->setDefault(true);
    buttons->addWidget(CmdOK);
    layout->addLayout(buttons);
    connect(CmdOK, &QPushButton::clicked, this, &OutPutFrm::CmdOK_Click);
    resize(560, 420);
}

int OutPutFrm::MaxTableNameLength()
{
    return 44;
}

void OutPutFrm::FGrid_Click(int row, int column)
{
    if (column != 3 || row < 0)
        return;
    QTableWidgetItem* pick = FGrid->item(row, 3);
    pick->setText(pick->text().isEmpty() ? QStringLiteral("Y") : QString());
    enableConfirm();
}

void OutPutFrm::CmdSelectAll_Click()
{
    for (int r = 0; r < FGrid->rowCount(); ++r)
        FGrid->item(r, 3)->setText(QStringLiteral("Y"));
    enableConfirm();
}

void OutPutFrm::enableConfirm()
{
    bool any = false;
    for (int r = 0; r < FGrid->rowCount(); ++r)
        any = any || FGrid->item(r, 3)->text() == QLatin1String("Y");
    CmdOK->setEnabled(any);
}

SlotSelection OutPutFrm::selected() const
{
    SlotSelection picks{};
    for (int r = 0; r < FGrid->rowCount(); ++r)
        if (FGrid->item(r, 3)->text() == QLatin1String("Y"))
            if (const std::optional<int> i = SlotIndexForId(FGrid->item(r, 0)->text()))
                picks[size_t(*i)] = true;
    return picks;
}

QString OutPutFrm::tableName() const
{
    return TextTableName->text().trimmed();
}

void OutPutFrm::CmdOK_Click()
{
    if (action_ == GroupSave) {
        if (tableName().isEmpty()) {
            TextTableName->setFocus();
            return;
        }
        if (const QString problem = GroupLogNameProblem(tableName()); !problem.isEmpty()) {
            TextTableName->setFocus();
            emit nameRefused(problem);
            return;
        }
    }
    accept();
}
