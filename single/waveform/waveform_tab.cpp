#include "single/waveform/waveform_tab.h"

#include "link/command_set.h"
#include "single/waveform/preview_widget.h"
#include "single/waveform/waveform_sequences.h"
#include "single/waveform/waveform_upload.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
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

WaveformTab::WaveformTab(SessionPtr session, QWidget* parent)
    : QWidget(parent), session_(std::move(session))
{
    setObjectName(QStringLiteral("WaveformTab"));
    buildUi();
    for (int g = 0; g < 2; ++g)
        for (int i = 0; i < GridColumns(g) * GridRows(g); ++i)
            writeCell(g, i, tables_.cell(g, i));
    connect(session_.get(), &SupplySession::identified, this, &WaveformTab::showIdentification);
    connect(&session_->locks(), &ProgramLocks::changed, this, [this] {
        updateEnables();
        redrawPreview();
    });
    session_->addParticipant(this, this);
    if (connected())
        showIdentification(true);
    else
        RecomputeWaveform();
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
        FGrid1[g] = makeGrid(g, frame);
        box->addWidget(FGrid1[g]);
        CmdSDLT[g] = new QPushButton(QStringLiteral("Apply"), frame);
        CmdSDLT[g]->setObjectName(indexed("CmdSDLT", g));
        box->addWidget(CmdSDLT[g], 0, Qt::AlignRight);
        row->addWidget(frame);

        TextS[g] = new QLineEdit(FGrid1[g]->viewport());
        TextS[g]->setObjectName(indexed("TextS", g));
        TextS[g]->setAlignment(Qt::AlignCenter);
        TextS[g]->hide();
        TextS[g]->installEventFilter(this);
        connect(TextS[g], &QLineEdit::textEdited, this, [this, g] { TextS_Change(g); });
        connect(FGrid1[g], &QTableWidget::cellClicked, this, [this, g](int r, int c) {
            FGrid1[g]->setCurrentCell(r, c);
            FGrid1_Click(g);
        });
        connect(CmdSDLT[g], &QPushButton::clicked, this, [this, g] { CmdSDLT_Click(g); });
    }

    frameRun_ = new QGroupBox(QStringLiteral("Run"), this);
    frameRun_->setObjectName(QStringLiteral("FrameRun"));
    auto* runBox = new QVBoxLayout(frameRun_);
    CmbSW = new QComboBox(frameRun_);
    CmbSW->setObjectName(QStringLiteral("CmbSW"));
    CmbSW->addItems(WaveSequenceNames());
    runBox->addWidget(CmbSW);
    CmdRunStopSWT = new QPushButton(QStringLiteral("Run"), frameRun_);
    CmdRunStopSWT->setObjectName(QStringLiteral("CmdRunStopSWT"));
    runBox->addWidget(CmdRunStopSWT);
    runBox->addStretch(1);
    row->addWidget(frameRun_);
    row->addStretch(1);
    connect(CmbSW, &QComboBox::currentIndexChanged, this, [this] { CmbSW_Click(); });
    connect(CmdRunStopSWT, &QPushButton::clicked, this, &WaveformTab::CmdRunStopSWT_Click);

    PSW = new PreviewWidget(this);
    PSW->setObjectName(QStringLiteral("PSW"));
    column->addWidget(PSW, 1);
    connect(PSW, &PreviewWidget::pointerMoved, this, &WaveformTab::PSW_MouseMove);
    connect(PSW, &PreviewWidget::pointerReleased, this, &WaveformTab::PSW_MouseUp);
    connect(PSW, &PreviewWidget::pointerLeft, this, [this] {
        editor_.leave();
        redrawPreview();
    });
}

float WaveformTab::ratedV() const { return session_->identity().ratedV; }
float WaveformTab::uvl() const { return session_->identity().upperVoltageLimit; }
bool WaveformTab::connected() const { return session_->Connected(); }

QString WaveformTab::sequence() const { return CmbSW->currentText(); }
QString WaveformTab::runStopCaption() const { return CmdRunStopSWT->text(); }

void WaveformTab::writeCell(int grid, int index, const QString& text)
{
    tables_.cell(grid, index) = text;
    const int columns = GridColumns(grid);
    if (QTableWidgetItem* item = FGrid1[grid]->item(index / columns, index % columns))
        item->setText(text);
}

// ------------------------------------------------------------- cell editor

void WaveformTab::FGrid1_Click(int grid)
{
    const int row = FGrid1[grid]->currentRow();
    const int column = FGrid1[grid]->currentColumn();
    if (!CellEditable(grid, row, column))
        return;
    openEditor(grid);
}

void WaveformTab::openEditor(int grid)
{
    QTableWidget* t = FGrid1[grid];
    const int row = t->currentRow();
    const int column = t->currentColumn();
    editorIndex_[grid] = CellIndex(grid, row, column);
    editorOpen_[grid] = true;
    const QRect cell = t->visualRect(t->model()->index(row, column));
    QLineEdit* e = TextS[grid];
    e->setGeometry(cell.adjusted(2, 2, -2, -2));
    e->setText(tables_.cell(grid, editorIndex_[grid]));
    e->selectAll();
    e->show();
    e->setFocus(Qt::OtherFocusReason);
}

void WaveformTab::closeEditor(int grid)
{
    if (!editorOpen_[grid])
        return;
    editorOpen_[grid] = false;
    const int index = editorIndex_[grid];
    const int row = index / GridColumns(grid);
    writeCell(grid, index, FinishCellText(grid, row, TextS[grid]->text(), ratedV()));
    RecomputeWaveform();
}

void WaveformTab::TextS_Change(int grid)
{
    if (!editorOpen_[grid])
        return;
    const int index = editorIndex_[grid];
    const int row = index / GridColumns(grid);
    QLineEdit* e = TextS[grid];
    const CellEdit edit = EditCell(grid, row, e->text(), ratedV());
    if (edit.editorText != e->text())
        e->setText(edit.editorText);
    e->setCursorPosition(edit.editorText.size());
    writeCell(grid, index, edit.cellText);
    // Say that a fraction of a second was rounded, and to what.
    const QString note = edit.rounded ? RoundedTimeNote(edit.editorText, edit.cellText) : QString();
    const bool noteWasShown = !e->toolTip().isEmpty();
    e->setToolTip(note);
    if (!note.isEmpty())
        QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())), note, e);
    else if (noteWasShown)
        QToolTip::hideText();
    RecomputeWaveform();
}

void WaveformTab::TextS_KeyUp(int grid, int key)
{
    if (!editorOpen_[grid])
        return;
    QTableWidget* t = FGrid1[grid];
    const auto to = MoveCell(grid, {t->currentRow(), t->currentColumn()}, key);
    if (!to)
        return;
    closeEditor(grid);
    t->setCurrentCell(to->row, to->column);
    FGrid1_Click(grid);
}

void WaveformTab::TextS_LostFocus(int grid)
{
    closeEditor(grid);
    TextS[grid]->hide();
}

bool WaveformTab::eventFilter(QObject* watched, QEvent* event)
{
    for (int g = 0; g < 2; ++g) {
        if (watched != TextS[g])
            continue;
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // The moving keys go to the grid, not to the caret.
            if (key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Left || key == Qt::Key_Right ||
                key == Qt::Key_Up || key == Qt::Key_Down) {
                TextS_KeyUp(g, key);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            TextS_LostFocus(g);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------- model and preview

void WaveformTab::CmbSW_Click()
{
    RecomputeWaveform();
}

void WaveformTab::RecomputeWaveform()
{
    model_ = ::RecomputeWaveform(tables_, sequence());
    updateEnables();
    if (connected()) {
        if (auto s = ScalePreview(model_.period, uvl(), CmbSW->currentIndex() >= 0))
            scale_ = s;
    }
    redrawPreview();
}

void WaveformTab::redrawPreview()
{
    PreviewPicture picture;
    picture.connected = connected();
    picture.scale = scale_;
    picture.model = model_;
    picture.uvl = uvl();
    if (editor_.readoutShown() && PSW->isEnabled()) {
        picture.readout = editor_.readout();
        picture.readoutAt = editor_.readoutAt();
    }
    PSW->setPicture(picture);
}

void WaveformTab::updateEnables()
{
    const ProgramLocks& locks = session_->locks();
    const QString uploadLock = locks.reason(LockedControl::WaveformUpload);
    for (QPushButton* b : CmdSDLT) {
        b->setEnabled(uploadLock.isEmpty());
        b->setToolTip(uploadLock);
    }
    const QString runStopLock = locks.reason(LockedControl::WaveformRunStop);
    CmdRunStopSWT->setEnabled(runStopLock.isEmpty() && !runStopBusy_);
    CmdRunStopSWT->setToolTip(!runStopLock.isEmpty() ? runStopLock
                              : runStopBusy_         ? QStringLiteral("Waiting for the supply to answer")
                                                     : QString());
    const bool tablesOpen = !locks.locked(LockedControl::WaveformTables);
    CmbSW->setEnabled(tablesOpen);
    for (int g = 0; g < 2; ++g) {
        FGrid1[g]->setEnabled(tablesOpen);
        if (!tablesOpen && editorOpen_[g]) {
            editorOpen_[g] = false;
            TextS[g]->hide();
        }
    }
    const bool previewOn = runStopCaption() == QLatin1String("Run") && CmdRunStopSWT->isEnabled() && connected();
    PSW->setEnabled(previewOn);
    if (!previewOn) {
        editor_.disarm();
        editor_.leave();
    }
}

void WaveformTab::PSW_MouseMove(double x, double y)
{
    if (!PSW->isEnabled())
        return;
    editor_.mouseMove(model_, uvl(), x, y);
    redrawPreview();
}

void WaveformTab::PSW_MouseUp(Qt::MouseButton button, double x, double y)
{
    if (!PSW->isEnabled())
        return;
    const bool wasArmed = editor_.armed();
    const QList<CellWrite> writes = editor_.mouseUp(button == Qt::LeftButton, tables_, model_, ratedV(), x, y);
    for (const CellWrite& w : writes)
        writeCell(w.grid, w.index, w.text);
    if (wasArmed && !editor_.armed() && button == Qt::LeftButton)
        RecomputeWaveform();
    // The readout follows the new state at once (label, point, drop check),
    // as the next pointer movement would show it.
    editor_.mouseMove(model_, uvl(), x, y);
    redrawPreview();
}

void WaveformTab::setTables(const WaveformTables& tables, const QString& sequence)
{
    for (int g = 0; g < 2; ++g) {
        TextS[g]->hide();
        editorOpen_[g] = false;
        for (int r = 1; r < GridRows(g); ++r)
            for (int c = 0; c < GridColumns(g); ++c)
                if (CellEditable(g, r, c))
                    writeCell(g, CellIndex(g, r, c), tables.cell(g, CellIndex(g, r, c)));
    }
    const int item = CmbSW->findText(sequence);
    if (item >= 0)
        CmbSW->setCurrentIndex(item);
    RecomputeWaveform();
}

// ------------------------------------------------------------ identification

void WaveformTab::showIdentification(bool ok)
{
    WaveformTables filled = tables_;
    if (ok) {
        const SupplyIdentity& id = session_->identity();
        const float volts[3] = {id.presetTable[0][0], id.presetTable[1][0], id.presetTable[2][0]};
        filled.fill(volts, id.dwellTimes, id.transitTimes);
    } else {
        filled.clearValues();
    }
    setTables(filled, WaveSequenceNames().first());
}

// ---------------------------------------------------------------- exchanges

void WaveformTab::CmdSDLT_Click(int index)
{
    if (session_->locks().locked(LockedControl::WaveformUpload))
        return;
    session_->launch(UploadWaveformTable(session_, index, tables_, QPointer<WaveformTab>(this)));
}

QCoro::Task<void> WaveformTab::afterVoltageSetpoint(QString presetCell)
{
    const int preset = std::clamp(session_->PresetIndex.toInt(), 0, 2);
    const int index = PresetVoltageCell(preset);
    writeCell(PresetGrid, index, presetCell);
    if (editorOpen_[PresetGrid] && editorIndex_[PresetGrid] == index)
        TextS[PresetGrid]->setText(presetCell);
    RecomputeWaveform();
    return UploadPresetsInTick(session_, tables_, QPointer<WaveformTab>(this));
}

void WaveformTab::uploadFinished(int table, const QString& activePresetText)
{
    CmbSW_Click();
    if (table == PresetTable && !activePresetText.isEmpty())
        emit activePresetVoltageShown(activePresetText);
}

bool WaveformTab::running() const
{
    return session_->locks().holds(LockHolder::WaveformRunning);
}

void WaveformTab::CmdRunStopSWT_Click()
{
    if (runStopBusy_ || session_->locks().locked(LockedControl::WaveformRunStop))
        return;
    if (!running()) {
        const QString pair = SequenceParameter(sequence());
        if (pair.isEmpty())
            return;
        runStopBusy_ = true;
        editor_.disarm();
        // From here on the tables, the pair and everything a run locks stay
        // as they are, and no other program can start.
        session_->locks().hold(LockHolder::WaveformStarting, true);
        updateEnables();
        session_->launch(RunWaveform(session_, tables_, pair, QPointer<WaveformTab>(this)));
        return;
    }
    runStopBusy_ = true;
    updateEnables();
    session_->launch(StopWaveform(session_, runningPair_, QPointer<WaveformTab>(this)));
}

void WaveformTab::runFinished(bool accepted, const QString& pair)
{
    finishRunStop(accepted, true, pair);
}

void WaveformTab::stopFinished(bool accepted)
{
    finishRunStop(accepted, false, QString());
}

// The run state changes only on an accepted "RUNP" / "STOP"; either way the
// button comes back with the focus and the preview's enable rule is
// evaluated again.
void WaveformTab::finishRunStop(bool accepted, bool nowRunning, const QString& pair)
{
    runStopBusy_ = false;
    if (accepted) {
        runningPair_ = pair;
        CmdRunStopSWT->setText(nowRunning ? QStringLiteral("Stop") : QStringLiteral("Run"));
    }
    // The run lock is taken before the start lock goes, so nothing is free
    // in between.
    ProgramLocks& locks = session_->locks();
    if (accepted)
        locks.hold(LockHolder::WaveformRunning, nowRunning);
    locks.hold(LockHolder::WaveformStarting, false);
    RecomputeWaveform();
    CmdRunStopSWT->setFocus();
    if (accepted)
        emit waveformRunningChanged(nowRunning);
}
