#include "single/steps/step_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "single/steps/output_marker_pictures.h"
#include "single/steps/step_colours.h"

namespace {

constexpr int TwipsPerPixel = 15;

// Selects the whole text once the focus change has settled.
void SelectAllLater(QLineEdit* box)
{
    QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
}

} // namespace

StepTab::StepTab(StepRunner& runner, QWidget* parent) : QWidget(parent), runner_(runner)
{
    setObjectName(QStringLiteral("StepTab"));
    buildControls();
    TextCycle->setText(runner_.cycleText());
    wireControls();
    showRows();
    showChecks();
    refreshControls();
}

void StepTab::buildControls()
{
    auto* column = new QVBoxLayout(this);
    FGridE = new QTableWidget(0, StepColumnCount, this);
    FGridE->setObjectName(QStringLiteral("FGridE"));
    FGridE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGridE->setSelectionMode(QAbstractItemView::SingleSelection);
    FGridE->verticalHeader()->hide();
    QStringList titles;
    for (int c = 0; c < StepColumnCount; ++c) {
        titles << StepColumnTitle(c);
        FGridE->setColumnWidth(c, StepColumnTwips(c) / TwipsPerPixel);
    }
    FGridE->setHorizontalHeaderLabels(titles);
    FGridE->setItemDelegateForColumn(OutputColumn, new OutputMarkerDelegate(FGridE));
    column->addWidget(FGridE, 1);

    TextE = new QLineEdit(FGridE->viewport());
    TextE->setObjectName(QStringLiteral("TextE"));
    TextE->setAlignment(Qt::AlignCenter);
    TextE->setFrame(false);
    TextE->hide();

    auto* buttons = new QHBoxLayout;
    CmdCT = new QPushButton(QStringLiteral("Clear Table"), this);
    CmdCT->setObjectName(QStringLiteral("CmdCT"));
    CmdRS = new QPushButton(QStringLiteral("Read Fro PS"), this);
    CmdRS->setObjectName(QStringLiteral("CmdRS"));
    CmdSS = new QPushButton(QStringLiteral("Save To PS"), this);
    CmdSS->setObjectName(QStringLiteral("CmdSS"));
    buttons->addWidget(CmdCT);
    buttons->addWidget(CmdRS);
    buttons->addWidget(CmdSS);
    buttons->addStretch(1);
    LabelCycle = new QLabel(QStringLiteral("Running Cycle :"), this);
    LabelCycle->setObjectName(QStringLiteral("LabelCycle"));
    TextCycle = new QLineEdit(QStringLiteral("1"), this);
    TextCycle->setObjectName(QStringLiteral("TextCycle"));
    TextCycle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TextCycle->setMaximumWidth(60);
    CmdRunStop = new QPushButton(QStringLiteral("Run"), this);
    CmdRunStop->setObjectName(QStringLiteral("CmdRunStop"));
    buttons->addWidget(LabelCycle);
    buttons->addWidget(TextCycle);
    buttons->addWidget(CmdRunStop);
    column->addLayout(buttons);
}

void StepTab::wireControls()
{
    connect(FGridE, &QTableWidget::cellClicked, this, &StepTab::FGridE_Click);
    connect(CmdRunStop, &QPushButton::clicked, this, &StepTab::CmdRunStop_Click);
    connect(CmdCT, &QPushButton::clicked, this, &StepTab::CmdCT_Click);
    connect(CmdSS, &QPushButton::clicked, this, &StepTab::CmdSS_Click);
    connect(CmdRS, &QPushButton::clicked, this, &StepTab::CmdRS_Click);
    connect(TextCycle, &QLineEdit::textChanged, &runner_, &StepRunner::setCycleText);
    TextE->installEventFilter(this);
    TextCycle->installEventFilter(this);

    connect(&runner_, &StepRunner::stepsChanged, this, [this] {
        showRows();
        showChecks();
        refreshControls();
    });
    connect(&runner_, &StepRunner::cycleTextChanged, this, [this](const QString& text) {
        if (TextCycle->text() != text)
            TextCycle->setText(text);
    });
    connect(&runner_, &StepRunner::limitsChanged, this, &StepTab::showChecks);
    connect(&runner_, &StepRunner::availabilityChanged, this, &StepTab::refreshControls);
    connect(&runner_, &StepRunner::runningChanged, this, &StepTab::runningChanged);
    connect(&runner_, &StepRunner::currentStepChanged, this, &StepTab::showCurrentStep);
    connect(&runner_, &StepRunner::finished, this, [this] {
        // The program's end puts the grid back on its first row.
        if (FGridE->rowCount() > 0)
            FGridE->setCurrentCell(0, std::max(0, FGridE->currentColumn()));
    });
}

bool StepTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TextE) {
        if (event->type() == QEvent::KeyRelease)
            TextE_KeyUp(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::FocusOut)
            TextE->hide();
    } else if (watched == TextCycle) {
        if (event->type() == QEvent::FocusIn)
            SelectAllLater(TextCycle);
        else if (event->type() == QEvent::FocusOut)
            TextCycle_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void StepTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refreshControls();
}

QString StepTab::runStopCaption() const
{
    return CmdRunStop->text();
}

bool StepTab::replaceSteps(const StepRows& rows, const QString& cycles)
{
    if (runner_.isRunning())
        return false;
    TextE->hide();
    return runner_.replaceSteps(rows, cycles);
}

// ------------------------------------------------------------------- grid

void StepTab::showRows()
{
    const StepRows& rows = runner_.steps();
    FGridE->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < StepColumnCount; ++c) {
            QTableWidgetItem* item = FGridE->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setTextAlignment(Qt::AlignCenter);
                FGridE->setItem(r, c, item);
            }
            item->setText(rows[r][c]);
        }
    }
}

void StepTab::showChecks()
{
    const QList<StepRowCheck> checks = runner_.checks();
    // Rows below the program's end are no steps of it: their colours go.
    for (int r = 0; r < FGridE->rowCount(); ++r)
        for (int c = VoltageColumn; c <= OutputColumn; ++c)
            if (QTableWidgetItem* item = FGridE->item(r, c))
                item->setForeground(r < checks.size() ? QBrush(StepCheckColour(checks[r], c)) : QBrush());
}

void StepTab::FGridE_Click(int row, int column)
{
    if (runner_.isRunning() || row < 0 || row >= runner_.steps().size())
        return;
    if (column == OutputColumn)
        runner_.toggleOutput(row);
    else if (column >= VoltageColumn && column <= SecondColumn)
        OpenStepEditor();
}

void StepTab::OpenStepEditor()
{
    const int row = FGridE->currentRow();
    const int column = FGridE->currentColumn();
    const StepRows& rows = runner_.steps();
    if (runner_.isRunning() || !isVisible() || row < 0 || row >= rows.size() || column < VoltageColumn ||
        column > SecondColumn)
        return;
    QTableWidgetItem* item = FGridE->item(row, column);
    FGridE->scrollToItem(item);
    editRow_ = row;
    editColumn_ = column;
    TextE->setGeometry(FGridE->visualItemRect(item));
    TextE->setText(rows[row][column]);
    TextE->selectAll();
    TextE->show();
    TextE->setFocus();
}

void StepTab::TextE_KeyUp(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || runner_.isRunning() || editRow_ < 0 ||
        editRow_ >= runner_.steps().size())
        return;
    const std::optional<StepEdit> edit = runner_.editCell(editRow_, editColumn_, TextE->text());
    if (!edit)
        return;
    if (edit->editorReplaced) {
        TextE->setText(edit->editorText);
        TextE->setCursorPosition(int(edit->editorText.size()));
    }
    int row = editRow_;
    int column = editColumn_;
    if (MoveStepCell(key, int(runner_.steps().size()), &row, &column)) {
        FGridE->setCurrentCell(row, column);
        OpenStepEditor();
    }
    // The row the editor is on now (the one it moved to, after an arrow key).
    runner_.ensureOutputMarker(editRow_);
}

void StepTab::CmdCT_Click()
{
    if (runner_.isRunning())
        return;
    TextE->hide();
    runner_.clear();
}

void StepTab::CmdSS_Click()
{
    // Nothing is transferred to the supply.
    if (runner_.isRunning())
        return;
    CmdRunStop->setEnabled(false);
    CmdRS->setEnabled(false);
    CmdSS->setEnabled(false);
    CmdCT->setEnabled(false);
}

void StepTab::CmdRS_Click()
{
    // Nothing is read from the supply.
}

void StepTab::TextCycle_LostFocus()
{
    runner_.setCycleText(TextCycle->text());
    runner_.finishCycleText();
}

// ----------------------------------------------------------------- the run

void StepTab::refreshControls()
{
    const bool running = runner_.isRunning();
    const SupplySession& session = runner_.session();
    const bool connected = session.Connected();
    CmdRunStop->setText(running ? QStringLiteral("Stop") : QStringLiteral("Run"));
    const QString why = running ? QString() : runner_.runDisabledReason();
    CmdRunStop->setEnabled(why.isEmpty());
    CmdRunStop->setToolTip(why);
    CmdRS->setEnabled(connected && !running);
    CmdSS->setEnabled(connected && !running);
    CmdCT->setEnabled(!running);
    TextCycle->setEnabled(!running);
    LabelCycle->setEnabled(!running);
    const bool tableOpen = !running && !session.locks().locked(LockedControl::StepTable);
    FGridE->setEnabled(tableOpen);
    if (!tableOpen)
        TextE->hide();
}

void StepTab::CmdRunStop_Click()
{
    if (runner_.isRunning())
        runner_.stop();
    else
        runner_.start(selectedPreset ? selectedPreset() : StepRunner::ActivePreset);
}

void StepTab::runningChanged(bool)
{
    TextE->hide();
    refreshControls();
}

void StepTab::showCurrentStep(int step)
{
    if (shownStep_ == step)
        return;
    for (int row : {shownStep_ - 1, step - 1}) {
        if (row < 0 || row >= FGridE->rowCount())
            continue;
        const QBrush background = row == step - 1 ? QBrush(CurrentStepBackground) : QBrush();
        for (int c = 0; c < StepColumnCount; ++c)
            if (QTableWidgetItem* item = FGridE->item(row, c))
                item->setBackground(background);
    }
    shownStep_ = step;
    if (step > 0)
        FGridE->scrollToItem(FGridE->item(step - 1, 0));
}
