#include "history/historyfrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "ui/print_preview.h"
#include "ui/prompter.h"
#include "history/history_chart_view.h"
#include "history/model/chart_files.h"
#include "history/model/chart_snapshot.h"

namespace {

const char* const kPresetNames[] = {"Last 15 min", "Last hour", "Last 24 hours", "Last 7 days", "Whole recording"};
constexpr int kCustomIndex = 5;
// Printouts draw the chart at this width and the page's proportions.
constexpr int kPrintWidth = 1600;

QPushButton* button(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox* checkBox(const QString& name, const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(true);
    return c;
}

QDateTimeEdit* timeEdit(const QString& name, QWidget* parent)
{
    auto* e = new QDateTimeEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e->setCalendarPopup(true);
    return e;
}

QString withSuffix(QString path, const QString& suffix)
{
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

} // namespace

HistoryFrm::HistoryFrm(QString folder, QWidget* parent) : QWidget(parent), model_(std::move(folder))
{
    setObjectName(QStringLiteral("HistoryFrm"));
    setWindowTitle(QStringLiteral("History"));
    buildControls();
    fillSupplies();
    showRange();
    updateReadout();
    updateNavigation();

    connect(&model_, &HistoryModel::viewChanged, this, [this] {
        showRange();
        updateNavigation();
    });
    connect(&model_, &HistoryModel::cursorsChanged, this, &HistoryFrm::updateReadout);
    connect(&model_, &HistoryModel::dataChanged, this, [this] {
        if (model_.catalogRead() && model_.availableSupplies().isEmpty())
            fillSupplies();
        updateReadout();
        showProblems();
    });
    connect(&model_, &HistoryModel::suppliesChanged, this, [this] {
        fillSupplies();
        updateReadout();
    });
    connect(&model_, &HistoryModel::followLiveChanged, this, [this](bool on) {
        follow_->setChecked(on);
        on ? followTimer_.start() : followTimer_.stop();
    });
    followTimer_.setInterval(FollowIntervalMs);
    connect(&followTimer_, &QTimer::timeout, this, &HistoryFrm::followTick);
    connect(&csvJob_, &CsvExportJob::progress, this, &HistoryFrm::exportProgress);
    connect(&csvJob_, &CsvExportJob::finished, this, &HistoryFrm::exportFinished);
}

HistoryFrm::~HistoryFrm() = default;

void HistoryFrm::buildControls()
{
    rangePreset_ = new QComboBox(this);
    rangePreset_->setObjectName(QStringLiteral("CmbRange"));
    for (const char* name : kPresetNames)
        rangePreset_->addItem(QString::fromLatin1(name));
    rangePreset_->addItem(QStringLiteral("From - to"));
    rangePreset_->setCurrentIndex(int(RangePreset::LastHour));
    fromEdit_ = timeEdit(QStringLiteral("DateFrom"), this);
    toEdit_ = timeEdit(QStringLiteral("DateTo"), this);
    applyRange_ = button(QStringLiteral("CmdShowRange"), QStringLiteral("Show"), this);
    follow_ = checkBox(QStringLiteral("ChkFollow"), QStringLiteral("Follow live"), this);
    follow_->setChecked(false);
    back_ = button(QStringLiteral("CmdBack"), QStringLiteral("Back"), this);
    forward_ = button(QStringLiteral("CmdForward"), QStringLiteral("Forward"), this);
    fit_ = button(QStringLiteral("CmdFit"), QStringLiteral("Fit"), this);
    showVolts_ = checkBox(QStringLiteral("ChkVolts"), QStringLiteral("V"), this);
    showAmps_ = checkBox(QStringLiteral("ChkAmps"), QStringLiteral("A"), this);
    showWatts_ = checkBox(QStringLiteral("ChkWatts"), QStringLiteral("W"), this);
    exportPng_ = button(QStringLiteral("CmdExportPng"), QStringLiteral("PNG..."), this);
    exportSvg_ = button(QStringLiteral("CmdExportSvg"), QStringLiteral("SVG..."), this);
    printButton_ = button(QStringLiteral("CmdPrint"), QStringLiteral("Print / PDF..."), this);
    exportCsvButton_ = button(QStringLiteral("CmdExportCsv"), QStringLiteral("CSV..."), this);

    // Two rows, so the window fits a 1280 pixel screen at twice the scale:
    // what to show above, how to move and what to write out below.
    auto* top = new QHBoxLayout;
    top->addWidget(rangePreset_);
    top->addWidget(new QLabel(QStringLiteral("From"), this));
    top->addWidget(fromEdit_);
    top->addWidget(new QLabel(QStringLiteral("to"), this));
    top->addWidget(toEdit_);
    top->addWidget(applyRange_);
    top->addWidget(follow_);
    top->addStretch(1);
    auto* second = new QHBoxLayout;
    second->addWidget(back_);
    second->addWidget(forward_);
    second->addWidget(fit_);
    second->addSpacing(12);
    second->addWidget(showVolts_);
    second->addWidget(showAmps_);
    second->addWidget(showWatts_);
    second->addStretch(1);
    second->addWidget(exportPng_);
    second->addWidget(exportSvg_);
    second->addWidget(printButton_);
    second->addWidget(exportCsvButton_);

    supplies_ = new QListWidget(this);
    supplies_->setObjectName(QStringLiteral("LstSupplies"));
    supplies_->setMaximumWidth(150);
    supplies_->setMinimumWidth(60);
    chart_ = new HistoryChartView(model_, this);
    readout_ = new QPlainTextEdit(this);
    readout_->setObjectName(QStringLiteral("CursorReadout"));
    readout_->setReadOnly(true);
    QFont mono = readout_->font();
    mono.setFamily(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    readout_->setFont(mono);
    readout_->setMinimumWidth(180);
    readout_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("HistorySplit"));
    split->addWidget(supplies_);
    split->addWidget(chart_);
    split->addWidget(readout_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    split->setSizes({130, 900, 330});
    split->setChildrenCollapsible(false);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ExportProgress"));
    progress_->setRange(0, 1000);
    progress_->hide();
    cancelExport_ = button(QStringLiteral("CmdCancelExport"), QStringLiteral("Cancel"), this);
    cancelExport_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LblHistoryStatus"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_);
    bottom->addWidget(cancelExport_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(second);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);

    connect(rangePreset_, &QComboBox::activated, this, &HistoryFrm::presetChosen);
    connect(applyRange_, &QPushButton::clicked, this, &HistoryFrm::applyFromTo);
    connect(follow_, &QCheckBox::toggled, &model_, &HistoryModel::setFollowLive);
    connect(back_, &QPushButton::clicked, &model_, &HistoryModel::goBack);
    connect(forward_, &QPushButton::clicked, &model_, &HistoryModel::goForward);
    connect(fit_, &QPushButton::clicked, &model_, &HistoryModel::fit);
    connect(showVolts_, &QCheckBox::toggled, this, [this](bool on) { model_.setShown(Quantity::Volts, on); });
    connect(showAmps_, &QCheckBox::toggled, this, [this](bool on) { model_.setShown(Quantity::Amps, on); });
    connect(showWatts_, &QCheckBox::toggled, this, [this](bool on) { model_.setShown(Quantity::Watts, on); });
    connect(supplies_, &QListWidget::itemChanged, this, &HistoryFrm::supplyToggled);
    connect(exportPng_, &QPushButton::clicked, this, [this] { exportImage(QPointer<HistoryFrm>(this), false); });
    connect(exportSvg_, &QPushButton::clicked, this, [this] { exportImage(QPointer<HistoryFrm>(this), true); });
    connect(exportCsvButton_, &QPushButton::clicked, this, [this] { exportCsv(QPointer<HistoryFrm>(this)); });
    connect(printButton_, &QPushButton::clicked, this, &HistoryFrm::print);
    connect(cancelExport_, &QPushButton::clicked, &csvJob_, &CsvExportJob::cancel);
}

void HistoryFrm::presetChosen(int index)
{
    if (index < 0 || index >= kCustomIndex)
        return;
    model_.applyPreset(RangePreset(index));
}

void HistoryFrm::applyFromTo()
{
    const TimeSpan range{fromEdit_->dateTime().toMSecsSinceEpoch(), toEdit_->dateTime().toMSecsSinceEpoch()};
    if (range.isEmpty()) {
        showStatus(QStringLiteral("The range ends before it begins."));
        return;
    }
    rangePreset_->setCurrentIndex(kCustomIndex);
    model_.applyRange(range);
}

void HistoryFrm::showRange()
{
    const TimeSpan view = model_.view();
    const QSignalBlocker a(fromEdit_), b(toEdit_), c(rangePreset_);
    const std::optional<RangePreset> preset = model_.preset();
    rangePreset_->setCurrentIndex(preset ? int(*preset) : kCustomIndex);
    fromEdit_->setDateTime(QDateTime::fromMSecsSinceEpoch(view.from));
    toEdit_->setDateTime(QDateTime::fromMSecsSinceEpoch(view.to));
    showProblems();
}

void HistoryFrm::showProblems()
{
    // Shown while a file is skipped, gone as soon as all read again.
    const QString problems = model_.lastError();
    if (!problems.isEmpty())
        showStatus(QStringLiteral("Skipped (cannot be read): ") + problems);
    else if (status_->text().startsWith(QLatin1String("Skipped")))
        showStatus(QString());
}

void HistoryFrm::fillSupplies()
{
    fillingSupplies_ = true;
    supplies_->clear();
    const QStringList shown = model_.shownSupplies();
    for (const QString& name : model_.availableSupplies()) {
        auto* item = new QListWidgetItem(name, supplies_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(shown.contains(name) ? Qt::Checked : Qt::Unchecked);
        item->setForeground(model_.supplyColour(name));
        QPixmap swatch(10, 10);
        swatch.fill(model_.supplyColour(name));
        item->setIcon(QIcon(swatch));
    }
    fillingSupplies_ = false;
    const bool nothing = model_.catalogRead() && model_.availableSupplies().isEmpty();
    if (nothing)
        showStatus(QStringLiteral("Nothing recorded yet in ") + QDir::toNativeSeparators(model_.folder()));
    else if (status_->text().startsWith(QLatin1String("Nothing recorded")))
        showStatus(QString());
}

void HistoryFrm::supplyToggled(QListWidgetItem*)
{
    if (fillingSupplies_)
        return;
    QStringList shown;
    for (int i = 0; i < supplies_->count(); ++i)
        if (supplies_->item(i)->checkState() == Qt::Checked)
            shown.append(supplies_->item(i)->text());
    fillingSupplies_ = true; // the model's echo must not rebuild the list under the click
    model_.setShownSupplies(shown);
    fillingSupplies_ = false;
    updateReadout();
}

void HistoryFrm::updateReadout()
{
    readout_->setPlainText(model_.readoutText());
}

void HistoryFrm::updateNavigation()
{
    back_->setEnabled(model_.canGoBack());
    forward_->setEnabled(model_.canGoForward());
}

void HistoryFrm::followTick()
{
    model_.refresh();
    updateReadout();
}

void HistoryFrm::showStatus(const QString& text)
{
    status_->setText(text);
}

QCoro::Task<void> HistoryFrm::exportImage(QPointer<HistoryFrm> self, bool svg)
{
    const QString suffix = svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString chosen = co_await Prompter::current().saveFileName(
        self, QStringLiteral("history") + suffix, svg ? QStringLiteral("SVG files (*.svg)") : QStringLiteral("PNG files (*.png)"));
    if (!self || chosen.isEmpty())
        co_return;
    const QString path = withSuffix(chosen, suffix);
    const ChartSnapshot snapshot = SnapshotChart(self->model_, self->chart_->size());
    QString reason;
    const bool ok = svg ? WriteChartSvg(snapshot.content(), snapshot.size, path, &reason)
                        : WriteChartPng(snapshot.content(), snapshot.size, path, &reason);
    if (ok) {
        self->showStatus(QStringLiteral("Wrote ") + QDir::toNativeSeparators(path));
        co_return;
    }
    co_await Prompter::current().notice(self, QStringLiteral("The file '") + QDir::toNativeSeparators(path) +
                                                  QStringLiteral("' could not be written: ") + reason);
}

QCoro::Task<void> HistoryFrm::exportCsv(QPointer<HistoryFrm> self)
{
    if (!self || self->csvJob_.isRunning())
        co_return;
    const QString chosen =
        co_await Prompter::current().saveFileName(self, QStringLiteral("history.csv"), QStringLiteral("CSV files (*.csv)"));
    if (!self || chosen.isEmpty() || self->csvJob_.isRunning())
        co_return;
    const TimeSpan view = self->model_.view();
    self->progress_->setValue(0);
    self->progress_->show();
    self->cancelExport_->show();
    self->exportCsvButton_->setEnabled(false);
    self->showStatus(QStringLiteral("Exporting ") + QDir::toNativeSeparators(withSuffix(chosen, QStringLiteral(".csv"))));
    self->csvJob_.start(self->model_.folder(), ViewExportRequest(view.from, view.to, self->model_.shownSupplies()),
                        withSuffix(chosen, QStringLiteral(".csv")));
}

void HistoryFrm::exportProgress(double share)
{
    progress_->setValue(int(share * 1000));
}

void HistoryFrm::exportFinished(bool ok, bool cancelled, QString message)
{
    progress_->hide();
    cancelExport_->hide();
    exportCsvButton_->setEnabled(true);
    if (ok)
        showStatus(QStringLiteral("CSV written."));
    else if (cancelled)
        showStatus(QStringLiteral("CSV export cancelled; no file was written."));
    else
        Prompter::current().notice(this, QStringLiteral("The CSV export failed: ") + message);
}

void HistoryFrm::print()
{
    auto snapshot = std::make_shared<ChartSnapshot>(SnapshotChart(model_, QSize(kPrintWidth, kPrintWidth * 2 / 3)));
    PrintJob job;
    job.title = QStringLiteral("History");
    job.proposedPdf = QStringLiteral("history.pdf");
    job.render = [snapshot](QPagedPaintDevice& device) {
        QPainter painter;
        if (!painter.begin(&device))
            return false;
        // The chart in its own pixels, scaled to the page's width.
        const double scale = double(device.width()) / snapshot->size.width();
        const QSizeF logical(snapshot->size.width(), device.height() / scale);
        painter.scale(scale, scale);
        PaintHistoryChart(painter, QRectF(QPointF(0, 0), logical), snapshot->content());
        return painter.end();
    };
    OpenPrintPreview(this, std::move(job));
}
