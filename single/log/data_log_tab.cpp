#include "single/log/data_log_tab.h"

#include "common/parse_unit_value.h"
#include "single/session/data_logger.h"
#include "ui/busy_cursor.h"
#include "ui/prompter.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QString indexed(const char* name, int i)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i);
}

} // namespace

// ---------------------------------------------------------------- surface

LogChartSurface::LogChartSurface(DataLogTab* tab, QWidget* parent)
    : QWidget(parent)
    , tab_(tab)
{
    setObjectName(QStringLiteral("PP"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void LogChartSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    tab_->paintChart(p, QRectF(rect()));
}

void LogChartSurface::mouseMoveEvent(QMouseEvent*)
{
    emit pointerMoved();
}

// ---------------------------------------------------------------- tab

DataLogTab::DataLogTab(DataLogger& logger, QWidget* parent)
    : QWidget(parent)
    , logger_(logger)
{
    setObjectName(QStringLiteral("DataLogTab"));
    buildUi();
    wireLogger();
    ScaleTexts texts;
    ResetLogScales(false, 0.0f, 0.0f, texts, scales_);
    setComboTexts(texts);
    writeLabels();
    setScaleBoxesEnabled(false);
}

DataLogTab::~DataLogTab()
{
    // Children lose the focus while they are destroyed; by then this object
    // is no longer a DataLogTab, so stop listening first.
    for (QComboBox* c : combos_)
        c->removeEventFilter(this);
    chartFrame->removeEventFilter(this);
}

void DataLogTab::buildUi()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // The chart frame: chartSurface with the scale labels around it, laid out on resize.
    chartFrame = named(new QWidget(this), QStringLiteral("Picture1"));
    chartFrame->setAutoFillBackground(true);
    QPalette pal = chartFrame->palette();
    // A shade lighter than the chart, so the chart's edges stand out.
    pal.setColor(QPalette::Window, QColor(40, 40, 40));
    chartFrame->setPalette(pal);
    chartFrame->setMouseTracking(true);
    chartFrame->setMinimumSize(320, 200);
    chartFrame->installEventFilter(this);
    chartSurface = new LogChartSurface(this, chartFrame);
    connect(chartSurface, &LogChartSurface::pointerMoved, this, &DataLogTab::pointerOverChart);
    const auto makeLabels = [this](std::array<QLabel*, 3>& labels, const char* name, const QColor& colour) {
        for (int i = 0; i < 3; ++i) {
            labels[std::size_t(i)] = named(new QLabel(chartFrame), indexed(name, i));
            QPalette lp = labels[std::size_t(i)]->palette();
            lp.setColor(QPalette::WindowText, colour);
            labels[std::size_t(i)]->setPalette(lp);
        }
    };
    makeLabels(voltageScaleLabels, "PLabV", LogVoltageColour);
    makeLabels(currentScaleLabels, "PLabC", LogCurrentColour);
    makeLabels(powerScaleLabels, "PLabW", LogPowerColour);
    makeLabels(timeScaleLabels, "PLabT", QColor(220, 220, 220));
    outer->addWidget(chartFrame, 1);

    // Right column: scales, sampling interval, view.
    auto* column = new QVBoxLayout;
    auto* scaleGrid = new QGridLayout;
    for (int k = 0; k < ScaleComboCount; ++k) {
        const auto which = static_cast<ScaleCombo>(k);
        auto* combo = named(new QComboBox(this), ScaleComboName(which));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->addItems(ScaleComboEntries(which));
        combo->setMinimumContentsLength(7);
        combo->installEventFilter(this);
        connect(combo, &QComboBox::activated, this, [this, which] { scaleChosen(which); });
        combos_[std::size_t(k)] = combo;
        auto* caption = new QLabel(ScaleComboCaption(which), this);
        caption->setBuddy(combo);
        scaleGrid->addWidget(caption, k, 0);
        scaleGrid->addWidget(combo, k, 1);
    }
    column->addLayout(scaleGrid);

    frameSampling = named(new QGroupBox(QStringLiteral("Data Log Sampling Time"), this),
                          QStringLiteral("frameSampling"));
    auto* samplingRow = new QHBoxLayout(frameSampling);
    intervalBox = named(new QComboBox(frameSampling), QStringLiteral("CboAS"));
    intervalBox->addItems(SamplingIntervalEntries());
    intervalBox->setCurrentIndex(DefaultSamplingEntry);
    showSamplingInterval();
    applyIntervalButton = named(new QPushButton(QStringLiteral("Apply"), frameSampling), QStringLiteral("Command4"));
    connect(applyIntervalButton, &QPushButton::clicked, this, &DataLogTab::applyIntervalClicked);
    samplingRow->addWidget(intervalBox, 1);
    samplingRow->addWidget(applyIntervalButton);
    column->addWidget(frameSampling);

    auto* viewRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        viewButtons[std::size_t(i)] =
            named(new QRadioButton(LogViewCaption(static_cast<LogView>(i)), this), indexed("Option2", i));
        group->addButton(viewButtons[std::size_t(i)], i);
        viewRow->addWidget(viewButtons[std::size_t(i)]);
    }
    showLoggerView(); // "Log" is enabled once a log file is opened
    // However a button gets checked, the logger shows its log.
    for (int i = 0; i < 2; ++i)
        connect(viewButtons[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                logger_.selectView(static_cast<LogView>(i));
        });
    connect(group, &QButtonGroup::idClicked, this, &DataLogTab::viewClicked);
    viewRow->addStretch(1);
    column->addLayout(viewRow);
    column->addStretch(1);
    outer->addLayout(column, 0);
}

void DataLogTab::wireLogger()
{
    connect(&logger_, &DataLogger::sampled, this, [this] {
        if (logger_.view() == LogView::Now)
            drawLogChart();
    });
    // The erased samples must not stay on screen until the next tick.
    connect(&logger_, &DataLogger::liveLogCleared, chartSurface, qOverload<>(&QWidget::update));
    connect(&logger_, &DataLogger::samplingIntervalChanged, this, &DataLogTab::showSamplingInterval);
    connect(&logger_, &DataLogger::viewChanged, this, [this] {
        showLoggerView();
        drawLogChart();
    });
}

void DataLogTab::showSamplingInterval()
{
    const float interval = logger_.samplingInterval();
    if (ParseUnitValue(intervalBox->currentText()) == interval)
        return;
    for (int i = 0; i < intervalBox->count(); ++i)
        if (ParseUnitValue(intervalBox->itemText(i)) == interval)
            intervalBox->setCurrentIndex(i);
}

void DataLogTab::showLoggerView()
{
    viewButtons[1]->setEnabled(logger_.loadedLogAvailable());
    const LogView v = logger_.view();
    if (v != LogView::None && !viewButtons[std::size_t(v)]->isChecked())
        viewButtons[std::size_t(v)]->setChecked(true);
}

// ---------------------------------------------------------------- sampling interval

void DataLogTab::applyIntervalClicked()
{
    changeSamplingInterval();
}

QCoro::Task<void> DataLogTab::changeSamplingInterval()
{
    QPointer<DataLogTab> self(this);
    const float interval = ParseUnitValue(intervalBox->currentText());
    if (interval == logger_.samplingInterval())
        co_return;
    const QString question = QStringLiteral(
        "To change sampling time NOW\nWill erase existing sampled data !\n\nAre you sure you want to do it ?");
    // Sampling goes on while the question is up.
    const Prompter::Answer answer = co_await Prompter::current().question(this, question);
    if (!self || answer != Prompter::Answer::Yes)
        co_return;
    BusyCursor busy;
    logger_.changeSamplingInterval(interval);
}

// ---------------------------------------------------------------- views

void DataLogTab::viewClicked(int index)
{
    viewButtons[std::size_t(index)]->setChecked(true);
    drawLogChart();
    emit descriptionShown(logger_.data().description(logger_.view()));
}

void DataLogTab::selectNow()
{
    viewClicked(0);
}

void DataLogTab::setTabShown(bool shown)
{
    tabShown_ = shown;
    drawLogChart();
}

// ---------------------------------------------------------------- drawing

void DataLogTab::drawLogGrid()
{
    gridOnly_ = true;
    chartSurface->update();
}

void DataLogTab::drawLogChart()
{
    gridOnly_ = false;
    logger_.refreshSamplingText();
    chartSurface->update();
}

void DataLogTab::paintChart(QPainter& painter, const QRectF& area)
{
    const LogView v = logger_.view();
    const DataLogData& data = logger_.data();
    const LogBuffer* log = gridOnly_ ? nullptr : data.log(v);
    PaintLogChart(painter, area, scales_, log, data.interval(v), tabShown_, scratch_);
}

void DataLogTab::layoutChart()
{
    const QFontMetrics fm(voltageScaleLabels[0]->font());
    const int lineH = fm.height();
    // Each column as wide as its widest label, and never narrower than a
    // usual one, so the chart does not jump with every scale; an absurd
    // scale's labels give up their end before the chart gives up its room.
    const int widest = chartFrame->width() / 5;
    const auto columnWidth = [&fm, widest](const std::array<QLabel*, 3>& labels, const QString& usual) {
        int w = fm.horizontalAdvance(usual);
        for (const QLabel* l : labels)
            w = qMax(w, fm.horizontalAdvance(l->text()));
        return qMax(fm.horizontalAdvance(usual), qMin(w, widest)) + 6;
    };
    const int wV = columnWidth(voltageScaleLabels, QStringLiteral("000.0V"));
    const int wC = columnWidth(currentScaleLabels, QStringLiteral("00.00A"));
    const int wW = columnWidth(powerScaleLabels, QStringLiteral("0000.0W"));
    const int top = lineH / 2 + 2;
    const int bottom = lineH + 4;
    const QRect area(wV + wC, top, qMax(10, chartFrame->width() - wV - wC - wW), qMax(10, chartFrame->height() - top - bottom));
    chartSurface->setGeometry(area);

    for (int k = 0; k < 3; ++k) {
        const int y = area.bottom() - (area.height() * k) / 2 - lineH / 2;
        voltageScaleLabels[std::size_t(k)]->setGeometry(0, y, wV - 4, lineH);
        voltageScaleLabels[std::size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        currentScaleLabels[std::size_t(k)]->setGeometry(wV, y, wC - 4, lineH);
        currentScaleLabels[std::size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        powerScaleLabels[std::size_t(k)]->setGeometry(area.right() + 4, y, wW - 4, lineH);
        powerScaleLabels[std::size_t(k)]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Time: index 0 at the right end, 1 in the middle, 2 at the left end.
    const int ty = area.bottom() + 3;
    const int tw = qMax(10, area.width() / 3);
    timeScaleLabels[0]->setGeometry(area.right() - tw + 1, ty, tw, lineH);
    timeScaleLabels[0]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    timeScaleLabels[1]->setGeometry(area.left() + (area.width() - tw) / 2, ty, tw, lineH);
    timeScaleLabels[1]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    timeScaleLabels[2]->setGeometry(area.left(), ty, tw, lineH);
    timeScaleLabels[2]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void DataLogTab::writeLabels()
{
    const LogScaleLabels l = LogScaleLabelTexts(scales_);
    for (std::size_t k = 0; k < 3; ++k) {
        voltageScaleLabels[k]->setText(l.PLabV[k]);
        currentScaleLabels[k]->setText(l.PLabC[k]);
        powerScaleLabels[k]->setText(l.PLabW[k]);
        timeScaleLabels[k]->setText(l.PLabT[k]);
    }
    layoutChart();
}

// ---------------------------------------------------------------- scales

ScaleTexts DataLogTab::comboTexts() const
{
    ScaleTexts t;
    for (int k = 0; k < ScaleComboCount; ++k)
        t[std::size_t(k)] = combos_[std::size_t(k)]->currentText();
    return t;
}

void DataLogTab::setComboTexts(const ScaleTexts& texts)
{
    for (int k = 0; k < ScaleComboCount; ++k)
        if (combos_[std::size_t(k)]->currentText() != texts[std::size_t(k)])
            combos_[std::size_t(k)]->setEditText(texts[std::size_t(k)]);
}

void DataLogTab::resetChartScales(bool identified, float ratedV, float ratedC)
{
    ScaleTexts texts = comboTexts();
    ResetLogScales(identified, ratedV, ratedC, texts, scales_);
    setComboTexts(texts);
    writeLabels();
    setScaleBoxesEnabled(identified);
    drawLogChart();
}

void DataLogTab::setScaleBoxesEnabled(bool enabled)
{
    for (QComboBox* c : combos_)
        c->setEnabled(enabled);
}

void DataLogTab::scaleChosen(ScaleCombo which)
{
    ScaleTexts texts = comboTexts();
    ApplyScaleClick(which, texts, scales_);
    setComboTexts(texts);
    writeLabels();
    drawLogChart();
}

void DataLogTab::scaleBoxKeyReleased(ScaleCombo which, int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    QComboBox* combo = scaleCombo(which);
    combo->setEditText(NormalizeScaleEntry(which, combo->currentText()));
    scaleChosen(which);
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
}

void DataLogTab::scaleBoxLeft(ScaleCombo which)
{
    QComboBox* combo = scaleCombo(which);
    combo->setEditText(NormalizeScaleEntry(which, combo->currentText()));
    scaleChosen(which);
}

bool DataLogTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chartFrame) {
        if (event->type() == QEvent::Resize)
            layoutChart();
        else if (event->type() == QEvent::MouseMove)
            emit pointerOverChart();
        return false;
    }
    for (int k = 0; k < ScaleComboCount; ++k) {
        if (watched != combos_[std::size_t(k)])
            continue;
        const auto which = static_cast<ScaleCombo>(k);
        if (event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat())
                scaleBoxKeyReleased(which, key->key());
        } else if (event->type() == QEvent::FocusOut) {
            // Opening the combo's own list is not leaving the box.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                scaleBoxLeft(which);
        }
        break;
    }
    return false;
}

std::array<QWidget*, 2> DataLogTab::chartWidgets() const
{
    return {chartFrame, chartSurface};
}
