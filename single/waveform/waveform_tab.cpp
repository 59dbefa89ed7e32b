#include "single/waveform/waveform_tab.h"

#include "single/waveform/preview_widget.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// A grid in the manner of the console's tables: no headers, no scrolling,
// cells edited through the tab's own editor only.
QTableWidget* makeGrid(int grid, QWidget* parent)
{
    const int rows = GridRows(grid);
    const int columns = GridColumns(grid);
    auto* t = new QTableWidget(rows, columns, parent);
    t->setObjectName(indexed("FGrid1", grid));
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setTabKeyNavigation(false);
    const int rowHeight = t->fontMetrics().height() + 8;
    const int columnWidth = t->fontMetrics().horizontalAdvance(QStringLiteral("0000.00")) + 12;
    const int titleWidth = t->fontMetrics().horizontalAdvance(QStringLiteral("Voltage(V)")) + 14;
    int width = 0;
    for (int c = 0; c < columns; ++c) {
        const int w = grid == PresetGrid && c == 0 ? titleWidth : columnWidth;
        t->setColumnWidth(c, w);
        width += w;
    }
    for (int r = 0; r < rows; ++r)
        t->setRowHeight(r, rowHeight);
    const int frame = 2 * t->frameWidth();
    t->setFixedSize(width + frame, rows * rowHeight + frame);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            if (!CellEditable(grid, r, c)) {
                // Titles look like a grid's fixed cells and cannot be selected.
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(t->palette().button());
            }
            t->setItem(r, c, item);
        }
    }
    return t;
}

} // namespace

WaveformTab::WaveformTab(WaveformProgram& program, QWidget* parent)
    : QWidget(parent), program_(program)
{
    setObjectName(QStringLiteral("WaveformTab"));
    buildUi();
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < GridColumns(g) * GridRows(g); ++i)
            showCell(g, i);
    showSequence();
    connect(&program_, &WaveformProgram::cellChanged, this, [this](int grid, int index) {
        showCell(grid, index);
        // A cell the program wrote on its own (the setpoint's preset) shows
        // in the editor open on it.
        if (!forwarding_ && editorOpen_[grid] && editorIndex_[grid] == index)
            cellEditors[grid]->setText(program_.tables().cell(grid, index));
    });
    connect(&program_, &WaveformProgram::tablesReplaced, this, &WaveformTab::showTables);
    connect(&program_, &WaveformProgram::sequenceChanged, this, &WaveformTab::showSequence);
    connect(&program_, &WaveformProgram::modelChanged, this, &WaveformTab::showModel);
    connect(&program_, &WaveformProgram::availabilityChanged, this, [this] {
        updateEnables();
        redrawPreview();
    });
    connect(&program_, &WaveformProgram::uploadingChanged, this, [this](bool uploading) {
        if (uploading)
            uploadBusy_.emplace();
        else
            uploadBusy_.reset();
    });
    connect(&program_, &WaveformProgram::runStopFinished, this, [this] { waveformRunStopButton->setFocus(); });
    showModel();
}

WaveformTab::~WaveformTab()
{
    // The children outlive this object's members (QWidget deletes them
    // later) and some signal on the way out (a combo box's model is cleared):
    // nothing of theirs may reach this object any more.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
}

void WaveformTab::buildUi()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    column->addLayout(row);

    const char* captions[2] = {"Setting Func. A,B,C", "Setting Transit Time"};
    QGroupBox** frames[2] = {&framePresets_, &frameTransits_};
    for (int g = 0; g < 2; ++g) {
        auto* frame = new QGroupBox(QLatin1String(captions[g]), this);
        frame->setObjectName(indexed("FrameSDLT", g));
        *frames[g] = frame;
        auto* box = new QVBoxLayout(frame);
        tableGrids[g] = makeGrid(g, frame);
        box->addWidget(tableGrids[g]);
        uploadButtons[g] = new QPushButton(QStringLiteral("Apply"), frame);
        uploadButtons[g]->setObjectName(indexed("CmdSDLT", g));
        box->addWidget(uploadButtons[g], 0, Qt::AlignRight);
        row->addWidget(frame);

        cellEditors[g] = new QLineEdit(tableGrids[g]->viewport());
        cellEditors[g]->setObjectName(indexed("TextS", g));
        cellEditors[g]->setAlignment(Qt::AlignCenter);
        cellEditors[g]->hide();
        cellEditors[g]->installEventFilter(this);
        connect(cellEditors[g], &QLineEdit::textEdited, this, [this, g] { cellEditorChanged(g); });
        connect(tableGrids[g], &QTableWidget::cellClicked, this, [this, g](int r, int c) {
            tableGrids[g]->setCurrentCell(r, c);
            tableClicked(g);
        });
        connect(uploadButtons[g], &QPushButton::clicked, this, [this, g] { uploadClicked(g); });
    }

    frameRun_ = new QGroupBox(QStringLiteral("Run"), this);
    frameRun_->setObjectName(QStringLiteral("FrameRun"));
    auto* runBox = new QVBoxLayout(frameRun_);
    pairBox = new QComboBox(frameRun_);
    pairBox->setObjectName(QStringLiteral("CmbSW"));
    pairBox->addItems(WaveSequenceNames());
    runBox->addWidget(pairBox);
    waveformRunStopButton = new QPushButton(QStringLiteral("Run"), frameRun_);
    waveformRunStopButton->setObjectName(QStringLiteral("CmdRunStopSWT"));
    runBox->addWidget(waveformRunStopButton);
    runBox->addStretch(1);
    row->addWidget(frameRun_);
    row->addStretch(1);
    connect(pairBox, &QComboBox::currentIndexChanged, this, [this] { pairChosen(); });
    connect(waveformRunStopButton, &QPushButton::clicked, this, &WaveformTab::waveformRunStopClicked);

    preview = new PreviewWidget(this);
    preview->setObjectName(QStringLiteral("PSW"));
    column->addWidget(preview, 1);
    connect(preview, &PreviewWidget::pointerMoved, this, &WaveformTab::previewPointerMoved);
    connect(preview, &PreviewWidget::pointerReleased, this, &WaveformTab::previewReleased);
    connect(preview, &PreviewWidget::pointerLeft, this, [this] {
        editor_.leave();
        redrawPreview();
    });
}

void WaveformTab::showCell(int grid, int index)
{
    const int columns = GridColumns(grid);
    if (QTableWidgetItem* item = tableGrids[grid]->item(index / columns, index % columns))
        item->setText(program_.tables().cell(grid, index));
}

// Every value cell was replaced: an open editor goes without writing back.
void WaveformTab::showTables()
{
    dropEditors();
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < GridColumns(g) * GridRows(g); ++i)
            showCell(g, i);
}

void WaveformTab::showSequence()
{
    const int item = pairBox->findText(program_.sequence());
    if (item >= 0 && item != pairBox->currentIndex()) {
        const QSignalBlocker quiet(pairBox);
        pairBox->setCurrentIndex(item);
    }
}

void WaveformTab::dropEditors()
{
    for (int g = 0; g < 2; ++g) {
        // Closed before it hides, so losing the focus writes nothing.
        editorOpen_[g] = false;
        cellEditors[g]->hide();
    }
}

// ------------------------------------------------------------- cell editor

void WaveformTab::tableClicked(int grid)
{
    const int row = tableGrids[grid]->currentRow();
    const int column = tableGrids[grid]->currentColumn();
    if (!CellEditable(grid, row, column))
        return;
    openEditor(grid);
}

void WaveformTab::openEditor(int grid)
{
    QTableWidget* t = tableGrids[grid];
    const int row = t->currentRow();
    const int column = t->currentColumn();
    editorIndex_[grid] = CellIndex(grid, row, column);
    editorOpen_[grid] = true;
    const QRect cell = t->visualRect(t->model()->index(row, column));
    QLineEdit* e = cellEditors[grid];
    e->setGeometry(cell.adjusted(2, 2, -2, -2));
    e->setText(program_.tables().cell(grid, editorIndex_[grid]));
    e->selectAll();
    e->show();
    e->setFocus(Qt::OtherFocusReason);
}

void WaveformTab::closeEditor(int grid)
{
    if (!editorOpen_[grid])
        return;
    editorOpen_[grid] = false;
    const QScopedValueRollback<bool> own(forwarding_, true);
    program_.finishCell(grid, editorIndex_[grid], cellEditors[grid]->text());
}

void WaveformTab::cellEditorChanged(int grid)
{
    if (!editorOpen_[grid])
        return;
    QLineEdit* e = cellEditors[grid];
    std::optional<CellEdit> edit;
    {
        const QScopedValueRollback<bool> own(forwarding_, true);
        edit = program_.editCell(grid, editorIndex_[grid], e->text());
    }
    if (!edit)
        return;
    if (edit->editorText != e->text())
        e->setText(edit->editorText);
    e->setCursorPosition(edit->editorText.size());
    // Say that a fraction of a second was rounded, and to what.
    const QString note = edit->rounded ? RoundedTimeNote(edit->editorText, edit->cellText) : QString();
    const bool noteWasShown = !e->toolTip().isEmpty();
    e->setToolTip(note);
    if (!note.isEmpty())
        QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())), note, e);
    else if (noteWasShown)
        QToolTip::hideText();
}

void WaveformTab::cellEditorKeyReleased(int grid, int key)
{
    if (!editorOpen_[grid])
        return;
    QTableWidget* t = tableGrids[grid];
    const auto to = MoveCell(grid, {t->currentRow(), t->currentColumn()}, key);
    if (!to)
        return;
    closeEditor(grid);
    t->setCurrentCell(to->row, to->column);
    tableClicked(grid);
}

void WaveformTab::cellEditorLeft(int grid)
{
    closeEditor(grid);
    cellEditors[grid]->hide();
}

bool WaveformTab::eventFilter(QObject* watched, QEvent* event)
{
    for (int g = 0; g < 2; ++g) {
        if (watched != cellEditors[g])
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The moving keys go to the grid, not to the caret.
            if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Left || key == Qt::Key_Right ||
                key == Qt::Key_Up || key == Qt::Key_Down) {
                cellEditorKeyReleased(g, key);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            cellEditorLeft(g);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------- model and preview

void WaveformTab::pairChosen()
{
    if (!program_.selectSequence(pairBox->currentText()))
        showSequence();
}

void WaveformTab::showModel()
{
    updateEnables();
    if (program_.connected()) {
        const bool chosen = !program_.sequence().isEmpty();
        if (auto s = ScalePreview(program_.model().period, program_.upperVoltageLimit(), chosen))
            scale_ = s;
    }
    redrawPreview();
}

void WaveformTab::redrawPreview()
{
    PreviewPicture picture;
    picture.connected = program_.connected();
    picture.scale = scale_;
    picture.model = program_.model();
    picture.uvl = program_.upperVoltageLimit();
    if (editor_.readoutShown() && preview->isEnabled()) {
        picture.readout = editor_.readout();
        picture.readoutAt = editor_.readoutAt();
    }
    preview->setPicture(picture);
}

void WaveformTab::updateEnables()
{
    const QString uploadLock = program_.uploadBlockedReason();
    for (QPushButton* b : uploadButtons) {
        b->setEnabled(uploadLock.isEmpty());
        b->setToolTip(uploadLock);
    }
    const QString runStopReason = program_.runStopBlockedReason();
    waveformRunStopButton->setText(program_.running() ? QStringLiteral("Stop") : QStringLiteral("Run"));
    waveformRunStopButton->setEnabled(runStopReason.isEmpty());
    waveformRunStopButton->setToolTip(runStopReason);
    const bool tablesOpen = program_.tablesEditable();
    pairBox->setEnabled(tablesOpen);
    for (int g = 0; g < 2; ++g) {
        tableGrids[g]->setEnabled(tablesOpen);
        if (!tablesOpen && editorOpen_[g]) {
            editorOpen_[g] = false;
            cellEditors[g]->hide();
        }
    }
    const bool previewOn = program_.previewEditable();
    preview->setEnabled(previewOn);
    if (!previewOn) {
        editor_.disarm();
        editor_.leave();
    }
}

void WaveformTab::previewPointerMoved(double x, double y)
{
    if (!preview->isEnabled())
        return;
    editor_.mouseMove(program_.model(), program_.upperVoltageLimit(), x, y);
    redrawPreview();
}

void WaveformTab::previewReleased(Qt::MouseButton button, double x, double y)
{
    if (!preview->isEnabled())
        return;
    const bool wasArmed = editor_.armed();
    const QList<CellWrite> writes =
        editor_.mouseUp(button == Qt::LeftButton, program_.tables(), program_.model(), program_.ratedV(), x, y);
    if (wasArmed && !editor_.armed() && button == Qt::LeftButton) {
        const QScopedValueRollback<bool> own(forwarding_, true);
        program_.writeCells(writes);
    }
    // The readout follows the new state at once (label, point, drop check),
    // as the next pointer movement would show it.
    editor_.mouseMove(program_.model(), program_.upperVoltageLimit(), x, y);
    redrawPreview();
}

// ---------------------------------------------------------------- exchanges

void WaveformTab::uploadClicked(int index)
{
    program_.upload(index);
}

void WaveformTab::waveformRunStopClicked()
{
    if (program_.running()) {
        program_.stop();
        return;
    }
    // A point picked on the preview is let go: the tables stay as they are.
    if (program_.run())
        editor_.disarm();
}
