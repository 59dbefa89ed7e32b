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
    cycleBox->setText(runner_.cycleText());
    wireControls();
    showRows();
    showChecks();
    refreshControls();
}

void StepTab::buildControls()
{
    auto* column = new QVBoxLayout(this);
    stepGrid = new QTableWidget(0, StepColumnCount, this);
    stepGrid->setObjectName(QStringLiteral("FGridE"));
    stepGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stepGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    stepGrid->verticalHeader()->hide();
    QStringList titles;
    for (int c = 0; c < StepColumnCount; ++c) {
        titles << StepColumnTitle(c);
        stepGrid->setColumnWidth(c, StepColumnTwips(c) / TwipsPerPixel);
    }
    stepGrid->setHorizontalHeaderLabels(titles);
    stepGrid->setItemDelegateForColumn(OutputColumn, new OutputMarkerDelegate(stepGrid));
    column->addWidget(stepGrid, 1);

    stepCellEditor = new QLineEdit(stepGrid->viewport());
    stepCellEditor->setObjectName(QStringLiteral("TextE"));
    stepCellEditor->setAlignment(Qt::AlignCenter);
    stepCellEditor->setFrame(false);
    stepCellEditor->hide();

    auto* buttons = new QHBoxLayout;
    clearTableButton = new QPushButton(QStringLiteral("Clear Table"), this);
    clearTableButton->setObjectName(QStringLiteral("CmdCT"));
    readFromSupplyButton = new QPushButton(QStringLiteral("Read Fro PS"), this);
    readFromSupplyButton->setObjectName(QStringLiteral("CmdRS"));
    saveToSupplyButton = new QPushButton(QStringLiteral("Save To PS"), this);
    saveToSupplyButton->setObjectName(QStringLiteral("CmdSS"));
    buttons->addWidget(clearTableButton);
    buttons->addWidget(readFromSupplyButton);
    buttons->addWidget(saveToSupplyButton);
    buttons->addStretch(1);
    cycleLabel = new QLabel(QStringLiteral("Running Cycle :"), this);
    cycleLabel->setObjectName(QStringLiteral("LabelCycle"));
    cycleBox = new QLineEdit(QStringLiteral("1"), this);
    cycleBox->setObjectName(QStringLiteral("TextCycle"));
    cycleBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cycleBox->setMaximumWidth(60);
    runStopButton_ = new QPushButton(QStringLiteral("Run"), this);
    runStopButton_->setObjectName(QStringLiteral("CmdRunStop"));
    buttons->addWidget(cycleLabel);
    buttons->addWidget(cycleBox);
    buttons->addWidget(runStopButton_);
    column->addLayout(buttons);
}

void StepTab::wireControls()
{
    connect(stepGrid, &QTableWidget::cellClicked, this, &StepTab::stepCellClicked);
    connect(runStopButton_, &QPushButton::clicked, this, &StepTab::runStopClicked);
    connect(clearTableButton, &QPushButton::clicked, this, &StepTab::clearTableClicked);
    connect(saveToSupplyButton, &QPushButton::clicked, this, &StepTab::saveToSupplyClicked);
    connect(readFromSupplyButton, &QPushButton::clicked, this, &StepTab::readFromSupplyClicked);
    connect(cycleBox, &QLineEdit::textChanged, &runner_, &StepRunner::setCycleText);
    stepCellEditor->installEventFilter(this);
    cycleBox->installEventFilter(this);

    connect(&runner_, &StepRunner::stepsChanged, this, [this] {
        showRows();
        showChecks();
        refreshControls();
    });
    connect(&runner_, &StepRunner::cycleTextChanged, this, [this](const QString& text) {
        if (cycleBox->text() != text)
            cycleBox->setText(text);
    });
    connect(&runner_, &StepRunner::limitsChanged, this, &StepTab::showChecks);
    connect(&runner_, &StepRunner::availabilityChanged, this, &StepTab::refreshControls);
    connect(&runner_, &StepRunner::runningChanged, this, &StepTab::runningChanged);
    connect(&runner_, &StepRunner::currentStepChanged, this, &StepTab::showCurrentStep);
    connect(&runner_, &StepRunner::finished, this, [this] {
        // The program's end puts the grid back on its first row.
        if (stepGrid->rowCount() > 0)
            stepGrid->setCurrentCell(0, std::max(0, stepGrid->currentColumn()));
    });
}

bool StepTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == stepCellEditor) {
        if (event->type() == QEvent::KeyRelease)
            stepEditorKeyReleased(static_cast<QKeyEvent*>(event)->key());
        else if (event->type() == QEvent::FocusOut)
            stepCellEditor->hide();
    } else if (watched == cycleBox) {
        if (event->type() == QEvent::FocusIn)
            SelectAllLater(cycleBox);
        else if (event->type() == QEvent::FocusOut)
            cycleBoxLeft();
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
    return runStopButton_->text();
}

bool StepTab::replaceSteps(const StepRows& rows, const QString& cycles)
{
    if (runner_.isRunning())
        return false;
    stepCellEditor->hide();
    return runner_.replaceSteps(rows, cycles);
}

// ------------------------------------------------------------------- grid

void StepTab::showRows()
{
    const StepRows& rows = runner_.steps();
    stepGrid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < StepColumnCount; ++c) {
            QTableWidgetItem* item = stepGrid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                item->setTextAlignment(Qt::AlignCenter);
                stepGrid->setItem(r, c, item);
            }
            item->setText(rows[r][c]);
        }
    }
}

void StepTab::showChecks()
{
    const QList<StepRowCheck> checks = runner_.checks();
    // Rows below the program's end are no steps of it: their colours go.
    for (int r = 0; r < stepGrid->rowCount(); ++r)
        for (int c = VoltageColumn; c <= OutputColumn; ++c)
            if (QTableWidgetItem* item = stepGrid->item(r, c))
                item->setForeground(r < checks.size() ? QBrush(StepCheckColour(checks[r], c)) : QBrush());
}

void StepTab::stepCellClicked(int row, int column)
{
    if (runner_.isRunning() || row < 0 || row >= runner_.steps().size())
        return;
    if (column == OutputColumn)
        runner_.toggleOutput(row);
    else if (column >= VoltageColumn && column <= SecondColumn)
        openStepEditor();
}

void StepTab::openStepEditor()
{
    const int row = stepGrid->currentRow();
    const int column = stepGrid->currentColumn();
    const StepRows& rows = runner_.steps();
    if (runner_.isRunning() || !isVisible() || row < 0 || row >= rows.size() || column < VoltageColumn ||
        column > SecondColumn)
        return;
    QTableWidgetItem* item = stepGrid->item(row, column);
    stepGrid->scrollToItem(item);
    editRow_ = row;
    editColumn_ = column;
    stepCellEditor->setGeometry(stepGrid->visualItemRect(item));
    stepCellEditor->setText(rows[row][column]);
    stepCellEditor->selectAll();
    stepCellEditor->show();
    stepCellEditor->setFocus();
}

void StepTab::stepEditorKeyReleased(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || runner_.isRunning() || editRow_ < 0 ||
        editRow_ >= runner_.steps().size())
        return;
    const std::optional<StepEdit> edit = runner_.editCell(editRow_, editColumn_, stepCellEditor->text());
    if (!edit)
        return;
    if (edit->editorReplaced) {
        stepCellEditor->setText(edit->editorText);
        stepCellEditor->setCursorPosition(int(edit->editorText.size()));
    }
    int row = editRow_;
    int column = editColumn_;
    if (MoveStepCell(key, int(runner_.steps().size()), &row, &column)) {
        stepGrid->setCurrentCell(row, column);
        openStepEditor();
    }
    // The row the editor is on now (the one it moved to, after an arrow key).
    runner_.ensureOutputMarker(editRow_);
}

void StepTab::clearTableClicked()
{
    if (runner_.isRunning())
        return;
    stepCellEditor->hide();
    runner_.clear();
}

void StepTab::saveToSupplyClicked()
{
    // Nothing is transferred to the supply.
    if (runner_.isRunning())
        return;
    runStopButton_->setEnabled(false);
    readFromSupplyButton->setEnabled(false);
    saveToSupplyButton->setEnabled(false);
    clearTableButton->setEnabled(false);
}

void StepTab::readFromSupplyClicked()
{
    // Nothing is read from the supply.
}

void StepTab::cycleBoxLeft()
{
    runner_.setCycleText(cycleBox->text());
    runner_.finishCycleText();
}

// ----------------------------------------------------------------- the run

void StepTab::refreshControls()
{
    const bool running = runner_.isRunning();
    const SupplySession& session = runner_.session();
    const bool connected = session.Connected();
    runStopButton_->setText(running ? QStringLiteral("Stop") : QStringLiteral("Run"));
    const QString why = running ? QString() : runner_.runDisabledReason();
    runStopButton_->setEnabled(why.isEmpty());
    runStopButton_->setToolTip(why);
    readFromSupplyButton->setEnabled(connected && !running);
    saveToSupplyButton->setEnabled(connected && !running);
    clearTableButton->setEnabled(!running);
    cycleBox->setEnabled(!running);
    cycleLabel->setEnabled(!running);
    const bool tableOpen = !running && !session.locks().locked(LockedControl::StepTable);
    stepGrid->setEnabled(tableOpen);
    if (!tableOpen)
        stepCellEditor->hide();
}

void StepTab::runStopClicked()
{
    if (runner_.isRunning())
        runner_.stop();
    else
        runner_.start(selectedPreset_ ? selectedPreset_() : StepRunner::ActivePreset);
}

void StepTab::runningChanged(bool)
{
    stepCellEditor->hide();
    refreshControls();
}

void StepTab::showCurrentStep(int step)
{
    if (shownStep_ == step)
        return;
    for (int row : {shownStep_ - 1, step - 1}) {
        if (row < 0 || row >= stepGrid->rowCount())
            continue;
        const QBrush background = row == step - 1 ? QBrush(CurrentStepBackground) : QBrush();
        for (int c = 0; c < StepColumnCount; ++c)
            if (QTableWidgetItem* item = stepGrid->item(row, c))
                item->setBackground(background);
    }
    shownStep_ = step;
    if (step > 0)
        stepGrid->scrollToItem(stepGrid->item(step - 1, 0));
}
