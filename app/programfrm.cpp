#include "app/programfrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <cmath>

#include "common/atomic_save.h"
#include "programs/bench_programs.h"
#include "programs/program_timeline.h"
#include "programs/program_writer.h"
#include "ui/prompter.h"

namespace {

enum Column { Volts, Amps, Output, Ramp, Hold, Until, Value, Timeout, OnTimeout, Columns };

const QStringList& ConditionKeys()
{
    static const QStringList keys{QString(),
                                  QStringLiteral("voltage_above"), QStringLiteral("voltage_below"),
                                  QStringLiteral("current_above"), QStringLiteral("current_below"),
                                  QStringLiteral("power_above"),   QStringLiteral("power_below")};
    return keys;
}

QString Number(double v) { return QString::number(v, 'g', 15); }

// Why a cell's text cannot be used, empty when it can (or is empty).
QString CellFault(int column, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    switch (column) {
    case Output:
        return t == QLatin1String("on") || t == QLatin1String("off") ? QString() : QStringLiteral("on, off or empty");
    case Until:
        return ConditionKeys().contains(t) ? QString() : QStringLiteral("a condition such as current_below");
    case OnTimeout:
        return t == QLatin1String("stop") || t == QLatin1String("next") ? QString() : QStringLiteral("stop, next or empty");
    default: {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return QStringLiteral("a number");
        if (column != Value && v < 0)
            return QStringLiteral("not below 0");
        if ((column == Ramp || column == Timeout) && v == 0)
            return QStringLiteral("above 0");
        return {};
    }
    }
}

} // namespace

// The setpoints over one cycle: voltage (blue) and current (red), each on
// its own scale from 0 to its largest value.
class ProgramPreview : public QWidget {
public:
    explicit ProgramPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ProgramPreview"));
        // Room for the step and status tables first on a small window.
        setMinimumHeight(fontMetrics().height() * 5);
    }
    void show(const std::optional<Program>& program)
    {
        points_ = program ? ProgramTimeline(*program) : QList<ProgramTimePoint>();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        const QFontMetrics fm(font());
        const QRectF area = QRectF(rect()).adjusted(fm.horizontalAdvance(QStringLiteral("00.0 V")) + 6, fm.height(),
                                                    -fm.horizontalAdvance(QStringLiteral("0.00 A")) - 6,
                                                    -fm.height() - 4);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(area);
        if (points_.size() < 2 || area.width() < 10)
            return;
        double end = 0, vMax = 0, aMax = 0;
        for (const ProgramTimePoint& t : points_) {
            end = std::max(end, t.atS);
            vMax = std::max(vMax, t.volts);
            aMax = std::max(aMax, t.amps);
        }
        end = end > 0 ? end : 1;
        auto draw = [&](auto value, double top, const QColor& colour) {
            QPainterPath path;
            for (qsizetype k = 0; k < points_.size(); ++k) {
                const QPointF at(area.left() + area.width() * points_[k].atS / end,
                                 area.bottom() - area.height() * (top > 0 ? value(points_[k]) / top : 0));
                k == 0 ? path.moveTo(at) : path.lineTo(at);
            }
            p.setPen(QPen(colour, 2));
            p.drawPath(path);
        };
        p.setRenderHint(QPainter::Antialiasing);
        draw([](const ProgramTimePoint& t) { return t.volts; }, vMax, kVoltsColour);
        draw([](const ProgramTimePoint& t) { return t.amps; }, aMax, kAmpsColour);
        // Each scale's labels in its line's colour, so the chart needs no legend.
        const double zeroTop = area.bottom() - fm.height() / 2.0;
        p.setPen(kVoltsColour);
        p.drawText(QRectF(0, area.top() - fm.height() / 2.0, area.left() - 3, fm.height()), Qt::AlignRight,
                   QStringLiteral("%1 V").arg(vMax, 0, 'f', 1));
        p.drawText(QRectF(0, zeroTop, area.left() - 3, fm.height()), Qt::AlignRight, QStringLiteral("0 V"));
        p.setPen(kAmpsColour);
        p.drawText(QRectF(area.right() + 3, area.top() - fm.height() / 2.0, width(), fm.height()), Qt::AlignLeft,
                   QStringLiteral("%1 A").arg(aMax, 0, 'f', 2));
        p.drawText(QRectF(area.right() + 3, zeroTop, width(), fm.height()), Qt::AlignLeft, QStringLiteral("0 A"));
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), fm.height()), Qt::AlignLeft,
                   QStringLiteral("0 s (one cycle)"));
        p.drawText(QRectF(area.left(), area.bottom() + 2, area.width(), fm.height()), Qt::AlignRight,
                   QStringLiteral("%1 s").arg(end, 0, 'g', 6));
    }

private:
    static inline const QColor kVoltsColour{30, 90, 200};
    static inline const QColor kAmpsColour{200, 40, 40};
    QList<ProgramTimePoint> points_;
};

ProgramFrm::ProgramFrm(BenchPrograms& programs, QWidget* parent) : QWidget(parent), programs_(programs)
{
    setObjectName(QStringLiteral("ProgramFrm"));
    setWindowTitle(QStringLiteral("Bench Program"));
    auto* layout = new QVBoxLayout(this);

    auto* files = new QHBoxLayout;
    auto button = [this, files](const char* name, const QString& text, void (ProgramFrm::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        connect(b, &QPushButton::clicked, this, slot);
        files->addWidget(b);
        return b;
    };
    button("CmdOpen", QStringLiteral("Open..."), &ProgramFrm::openClicked);
    button("CmdSave", QStringLiteral("Save..."), &ProgramFrm::saveClicked);
    button("CmdAddStep", QStringLiteral("Add Step"), &ProgramFrm::addStep);
    button("CmdRemoveStep", QStringLiteral("Remove Step"), &ProgramFrm::removeStep);
    files->addSpacing(12);
    run_ = button("CmdRun", QStringLiteral("Run"), &ProgramFrm::runClicked);
    pause_ = button("CmdPause", QStringLiteral("Pause"), &ProgramFrm::pauseClicked);
    resume_ = button("CmdResume", QStringLiteral("Resume"), &ProgramFrm::resumeClicked);
    stop_ = button("CmdStop", QStringLiteral("Stop"), &ProgramFrm::stopClicked);
    files->addStretch();
    layout->addLayout(files);

    auto* head = new QGridLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("TextName"));
    supplies_ = new QLineEdit(this);
    supplies_->setObjectName(QStringLiteral("TextSupplies"));
    supplies_->setPlaceholderText(QStringLiteral("all, or slot-00, slot-01, single"));
    lockstep_ = new QCheckBox(QStringLiteral("Lockstep"), this);
    lockstep_->setObjectName(QStringLiteral("ChkLockstep"));
    lockstep_->setChecked(true);
    repeat_ = new QSpinBox(this);
    repeat_->setObjectName(QStringLiteral("SpinRepeat"));
    repeat_->setRange(0, ProgramMaxRepeat);
    repeat_->setValue(1);
    repeat_->setSpecialValueText(QStringLiteral("endless"));
    onStop_ = new QComboBox(this);
    onStop_->setObjectName(QStringLiteral("CmbOnStop"));
    onStop_->addItems({QStringLiteral("off"), QStringLiteral("hold")});
    head->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    head->addWidget(name_, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Supplies:"), this), 0, 2);
    head->addWidget(supplies_, 0, 3);
    head->addWidget(lockstep_, 1, 0);
    head->addWidget(new QLabel(QStringLiteral("Cycles:"), this), 1, 2);
    auto* tail = new QHBoxLayout;
    tail->addWidget(repeat_);
    tail->addWidget(new QLabel(QStringLiteral("Outputs on stop:"), this));
    tail->addWidget(onStop_);
    tail->addStretch();
    head->addLayout(tail, 1, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 2);
    layout->addLayout(head);

    steps_ = new QTableWidget(0, Columns, this);
    steps_->setObjectName(QStringLiteral("GridSteps"));
    steps_->setHorizontalHeaderLabels({QStringLiteral("Voltage V"), QStringLiteral("Current A"), QStringLiteral("Output"),
                                       QStringLiteral("Ramp s"), QStringLiteral("Hold s"), QStringLiteral("Until"),
                                       QStringLiteral("Value"), QStringLiteral("Timeout s"), QStringLiteral("On timeout")});
    steps_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    connect(steps_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        checkCell(row, column);
        edited();
    });
    for (QLineEdit* e : {name_, supplies_})
        connect(e, &QLineEdit::textEdited, this, &ProgramFrm::edited);
    connect(lockstep_, &QCheckBox::toggled, this, &ProgramFrm::edited);
    connect(repeat_, &QSpinBox::valueChanged, this, &ProgramFrm::edited);
    connect(onStop_, &QComboBox::currentIndexChanged, this, &ProgramFrm::edited);
    layout->addWidget(steps_, 4);

    preview_ = new ProgramPreview(this);
    layout->addWidget(preview_, 2);

    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("LblProgramState"));
    layout->addWidget(state_);
    status_ = new QTableWidget(0, 6, this);
    status_->setObjectName(QStringLiteral("GridStatus"));
    status_->setHorizontalHeaderLabels({QStringLiteral("Supply"), QStringLiteral("Step"), QStringLiteral("Cycle"),
                                        QStringLiteral("Time left s"), QStringLiteral("Waiting for"),
                                        QStringLiteral("State")});
    status_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    status_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(status_, 3);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("LblMessage"));
    message_->setWordWrap(true);
    layout->addWidget(message_);

    connect(&programs_, &BenchPrograms::changed, this, &ProgramFrm::showRun);
    auto* tick = new QTimer(this);
    tick->start(500);
    connect(tick, &QTimer::timeout, this, &ProgramFrm::showRun);
    if (programs_.loaded()) {
        QFile f(programs_.path());
        if (f.open(QIODevice::ReadOnly))
            showText(f.readAll(), programs_.path());
    } else {
        addStep();
        modified_ = false;
    }
    if (const QString cut = programs_.interrupted(); !cut.isEmpty())
        showMessage(QStringLiteral("The program %1 was interrupted. Resume goes on from that step.").arg(cut), true);
    showRun();
}

bool ProgramFrm::showText(const QByteArray& text, const QString& path)
{
    const ProgramReadResult r = ReadProgram(text);
    if (!r.program) {
        showMessage(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), r.error), true);
        return false;
    }
    fillEditor(*r.program);
    path_ = path;
    openedText_ = text;
    modified_ = false;
    showMessage(QStringLiteral("%1 opened.").arg(QFileInfo(path).fileName()), false);
    preview_->show(r.program);
    return true;
}

void ProgramFrm::fillEditor(const Program& program)
{
    filling_ = true;
    name_->setText(program.name);
    supplies_->setText(program.allSupplies ? QStringLiteral("all") : program.supplies.join(QStringLiteral(", ")));
    lockstep_->setChecked(program.lockstep);
    repeat_->setValue(program.repeat);
    onStop_->setCurrentIndex(program.onStop == ProgramOnStop::Hold ? 1 : 0);
    steps_->setRowCount(0);
    for (const ProgramStep& s : program.steps) {
        const int row = steps_->rowCount();
        steps_->insertRow(row);
        auto set = [this, row](int column, const QString& text) { steps_->setItem(row, column, new QTableWidgetItem(text)); };
        set(Volts, s.voltage ? Number(*s.voltage) : QString());
        set(Amps, s.current ? Number(*s.current) : QString());
        set(Output, s.output ? (*s.output ? QStringLiteral("on") : QStringLiteral("off")) : QString());
        set(Ramp, s.rampS > 0 ? Number(s.rampS) : QString());
        set(Hold, s.holdS > 0 || (!s.voltage && !s.current && !s.output && !s.until) ? Number(s.holdS) : QString());
        set(Until, s.until ? ProgramConditionKey(s.until->condition) : QString());
        set(Value, s.until ? Number(s.until->value) : QString());
        set(Timeout, s.timeoutS ? Number(*s.timeoutS) : QString());
        set(OnTimeout, s.until && s.onTimeout == ProgramOnTimeout::Next ? QStringLiteral("next") : QString());
    }
    filling_ = false;
}

std::optional<Program> ProgramFrm::editorProgram(QString* why) const
{
    Program p;
    p.name = name_->text().trimmed();
    const QString supplies = supplies_->text().trimmed();
    p.allSupplies = supplies == QLatin1String("all");
    if (!p.allSupplies)
        for (const QString& s : supplies.split(QLatin1Char(','), Qt::SkipEmptyParts))
            p.supplies << s.trimmed();
    p.lockstep = lockstep_->isChecked();
    p.repeat = repeat_->value();
    p.onStop = onStop_->currentIndex() == 1 ? ProgramOnStop::Hold : ProgramOnStop::Off;
    for (int row = 0; row < steps_->rowCount(); ++row) {
        auto text = [this, row](int column) {
            const QTableWidgetItem* item = steps_->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        for (int c = 0; c < Columns; ++c)
            if (const QString fault = CellFault(c, text(c)); !fault.isEmpty()) {
                *why = QStringLiteral("step %1, %2: %3")
                           .arg(row + 1)
                           .arg(steps_->horizontalHeaderItem(c)->text(), fault);
                return std::nullopt;
            }
        ProgramStep s;
        if (!text(Volts).isEmpty())
            s.voltage = text(Volts).toDouble();
        if (!text(Amps).isEmpty())
            s.current = text(Amps).toDouble();
        if (!text(Output).isEmpty())
            s.output = text(Output) == QLatin1String("on");
        s.rampS = text(Ramp).toDouble();
        s.holdS = text(Hold).toDouble();
        if (!text(Until).isEmpty()) {
            ProgramReadResult probe = ReadProgram(
                QStringLiteral(R"({"name":"x","supplies":"all","steps":[{"until":{"%1":%2}}]})")
                    .arg(text(Until), text(Value).isEmpty() ? QStringLiteral("0") : text(Value))
                    .toUtf8());
            if (probe.program)
                s.until = probe.program->steps[0].until;
            if (!text(Timeout).isEmpty())
                s.timeoutS = text(Timeout).toDouble();
            s.onTimeout = text(OnTimeout) == QLatin1String("next") ? ProgramOnTimeout::Next : ProgramOnTimeout::Stop;
        }
        p.steps << s;
    }
    // The file's own checks, so the editor refuses what a file would.
    const ProgramReadResult checked = ReadProgram(WriteProgram(p));
    if (!checked.program) {
        *why = checked.error.section(QStringLiteral(": "), 1);
        return std::nullopt;
    }
    return checked.program;
}

std::optional<QByteArray> ProgramFrm::fileText(QString* why) const
{
    if (!modified_ && !openedText_.isEmpty())
        return openedText_;
    const std::optional<Program> p = editorProgram(why);
    if (!p)
        return std::nullopt;
    return WriteProgram(*p);
}

void ProgramFrm::checkCell(int row, int column)
{
    QTableWidgetItem* item = steps_->item(row, column);
    if (!item || filling_)
        return;
    const QString fault = CellFault(column, item->text());
    const QSignalBlocker quiet(steps_);
    item->setBackground(fault.isEmpty() ? QBrush() : QBrush(QColor(255, 200, 200)));
    item->setToolTip(fault);
}

void ProgramFrm::edited()
{
    if (filling_)
        return;
    modified_ = true;
    QString why;
    const std::optional<Program> p = editorProgram(&why);
    preview_->show(p);
    showMessage(p ? QString() : why, !p.has_value());
}

void ProgramFrm::addStep()
{
    const int row = steps_->currentRow() >= 0 ? steps_->currentRow() + 1 : steps_->rowCount();
    filling_ = true;
    steps_->insertRow(row);
    steps_->setItem(row, Hold, new QTableWidgetItem(QStringLiteral("1")));
    filling_ = false;
    edited();
}

void ProgramFrm::removeStep()
{
    if (steps_->rowCount() > 1) {
        steps_->removeRow(steps_->currentRow() >= 0 ? steps_->currentRow() : steps_->rowCount() - 1);
        edited();
    }
}

void ProgramFrm::openClicked()
{
    [](QPointer<ProgramFrm> self) -> QCoro::Task<> {
        const QString path = co_await Prompter::current().openFileName(self, QStringLiteral("Programs (*.json)"));
        if (!self || path.isEmpty())
            co_return;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            self->showMessage(QStringLiteral("%1: %2").arg(path, f.errorString()), true);
            co_return;
        }
        self->showText(f.read(ProgramFileMaxBytes + 1), path);
    }(this);
}

void ProgramFrm::saveClicked()
{
    QString why;
    const std::optional<QByteArray> text = fileText(&why);
    if (!text) {
        showMessage(QStringLiteral("Not saved: %1").arg(why), true);
        return;
    }
    [](QPointer<ProgramFrm> self, QByteArray bytes) -> QCoro::Task<> {
        const QString path = co_await Prompter::current().saveFileName(
            self, self->path_.isEmpty() ? QStringLiteral("program.json") : self->path_, QStringLiteral("Programs (*.json)"));
        if (!self || path.isEmpty())
            co_return;
        QString reason;
        if (!SaveFileAtomically(path, bytes, &reason)) {
            self->showMessage(QStringLiteral("%1 not saved: %2").arg(path, reason), true);
            co_return;
        }
        self->path_ = path;
        self->openedText_ = bytes;
        self->modified_ = false;
        self->showMessage(QStringLiteral("%1 saved.").arg(QFileInfo(path).fileName()), false);
    }(this, *text);
}

void ProgramFrm::runClicked()
{
    QString why;
    const std::optional<QByteArray> text = fileText(&why);
    if (!text) {
        showMessage(QStringLiteral("Not run: %1").arg(why), true);
        return;
    }
    if (QString refused = programs_.loadText(*text, path_); !refused.isEmpty() || !(refused = programs_.run()).isEmpty()) {
        showMessage(QStringLiteral("Not run: %1").arg(refused), true);
        return;
    }
    showMessage(QStringLiteral("Running."), false);
    showRun();
}

void ProgramFrm::pauseClicked()
{
    const QString why = programs_.pause();
    showMessage(why, !why.isEmpty());
}

void ProgramFrm::resumeClicked()
{
    QString why = programs_.runner().state() == ProgramState::Paused ? programs_.resume() : programs_.resumeInterrupted();
    showMessage(why, !why.isEmpty());
    showRun();
}

void ProgramFrm::stopClicked()
{
    const QString why = programs_.stop(QStringLiteral("operator"));
    showMessage(why.isEmpty() ? QStringLiteral("Stopped.") : why, !why.isEmpty());
}

void ProgramFrm::showRun()
{
    const ProgramState state = programs_.runner().state();
    const bool active = state == ProgramState::Running || state == ProgramState::Paused;
    state_->setText(QStringLiteral("Program: %1").arg(programs_.statusLine()));
    run_->setEnabled(!active);
    pause_->setEnabled(state == ProgramState::Running);
    resume_->setEnabled(state == ProgramState::Paused || (!active && !programs_.interrupted().isEmpty()));
    stop_->setEnabled(active);
    const QList<ProgramSupplyStatus> all = programs_.runner().status();
    status_->setRowCount(int(all.size()));
    for (int row = 0; row < all.size(); ++row) {
        const ProgramSupplyStatus& s = all[row];
        const QString what = s.failed ? QStringLiteral("failed: ") + s.reason
                             : s.finished ? QStringLiteral("done")
                                          : ProgramStateName(state).toLower();
        const QStringList cells{s.supply,
                                QString::number(s.step),
                                QString::number(s.cycle),
                                s.secondsLeft < 0 ? QStringLiteral("no limit") : QString::number(s.secondsLeft, 'f', 1),
                                s.waitingFor,
                                what};
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem* item = status_->item(row, c);
            if (!item)
                status_->setItem(row, c, item = new QTableWidgetItem);
            if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
}

void ProgramFrm::showMessage(const QString& text, bool fault)
{
    message_->setText(text);
    message_->setStyleSheet(fault ? QStringLiteral("QLabel { color: #b00000; }") : QString());
}
