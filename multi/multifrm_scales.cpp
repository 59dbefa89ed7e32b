// The multi-supply console's chart scales: the scale combos of the tool
// strip, the large chart's labels and the per-row (or "All SP") storage.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "paint/log_chart.h"
#include "multi/multifrm.h"
#include "store/store.h"

namespace {

constexpr ScaleFamily kFamilies[4] = {ScaleFamily::Volts, ScaleFamily::Amps, ScaleFamily::Watts, ScaleFamily::Time};

} // namespace

QComboBox* MultiFrm::scaleBox(ScaleFamily family, bool maximum) const
{
    return maximum ? scaleMaxBoxes_[size_t(family)] : scaleMinBoxes_[size_t(family)];
}

void MultiFrm::buildScaleStrip(QHBoxLayout* strip)
{
    struct Box {
        const char* name;
        const char* caption;
        ScaleFamily family;
        bool maximum;
    };
    const Box boxes[8] = {
        {"CmbVMax", "V.Max:", ScaleFamily::Volts, true}, {"CmbVMin", "V.Min:", ScaleFamily::Volts, false},
        {"CmbCMax", "C.Max:", ScaleFamily::Amps, true},  {"CmbCMin", "C.Min:", ScaleFamily::Amps, false},
        {"CmbWMax", "W.Max:", ScaleFamily::Watts, true}, {"CmbWMin", "W.Min:", ScaleFamily::Watts, false},
        {"CmbTMin", "T.Min:", ScaleFamily::Time, false}, {"CmbTLen", "T.Len:", ScaleFamily::Time, true},
    };
    for (const Box& b : boxes) {
        auto* label = new QLabel(QString::fromLatin1(b.caption), this);
        label->setObjectName(QStringLiteral("Lab") + QString::fromLatin1(b.name).mid(3));
        strip->addWidget(label);
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(b.name));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(b.maximum ? ScaleMaxEntries(b.family) : ScaleMinEntries(b.family));
        combo->setMinimumContentsLength(5);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        strip->addWidget(combo);
        (b.maximum ? scaleMaxBoxes_ : scaleMinBoxes_)[size_t(b.family)] = combo;
        const ScaleFamily family = b.family;
        const ScaleEdit click = b.maximum ? ScaleEdit::ClickMax : ScaleEdit::ClickMin;
        const ScaleEdit leave = b.maximum ? ScaleEdit::LeaveMax : ScaleEdit::LeaveMin;
        connect(combo, &QComboBox::activated, this, [this, family, click] { scaleEdited(family, click); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, family, leave] {
            scaleEdited(family, leave);
        });
    }
    allScalesBox_ = new QCheckBox(QStringLiteral("All SP"), this);
    allScalesBox_->setObjectName(QStringLiteral("CheckAll"));
    strip->addWidget(allScalesBox_);
    connect(allScalesBox_, &QCheckBox::clicked, this, &MultiFrm::allScalesClicked);
}

void MultiFrm::buildLargeChart()
{
    QFont small = font();
    small.setPointSizeF(7.5);
    const char* names[3] = {"LabSV", "LabSC", "LabSW"};
    std::array<QLabel*, 11>* sets[3] = {&voltLabels_, &ampLabels_, &wattLabels_};
    const QColor colours[3] = {LogVoltageColour, LogCurrentColour, LogPowerColour};
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k <= 10; ++k) {
            auto* l = new QLabel(largeChartPanel_);
            l->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(names[f])).arg(k));
            l->setFont(small);
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, colours[f]);
            l->setPalette(pal);
            l->installEventFilter(this);
            (*sets[f])[size_t(k)] = l;
        }
    for (int k = 0; k < 3; ++k) {
        auto* l = new QLabel(largeChartPanel_);
        l->setObjectName(QStringLiteral("LabST(%1)").arg(k));
        l->setFont(small);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(220, 220, 220));
        l->setPalette(pal);
        l->installEventFilter(this);
        timeLabels_[size_t(k)] = l;
    }
}

void MultiFrm::layoutLargeChart()
{
    const QRect area = largeChartPanel_->rect();
    const int labelW = 52;
    const int rowH = 16;
    const QRect chart = area.adjusted(labelW + 8, rowH, -(2 * labelW + 8), -(rowH + 10));
    largeChart_->setGeometry(chart.isValid() ? chart : QRect(0, 0, 1, 1));
    for (int k = 0; k <= 10; ++k) {
        const int y = chart.bottom() - k * chart.height() / 10 - rowH / 2;
        voltLabels_[size_t(k)]->setGeometry(chart.left() - labelW - 4, y, labelW, rowH);
        voltLabels_[size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ampLabels_[size_t(k)]->setGeometry(chart.right() + 6, y, labelW, rowH);
        wattLabels_[size_t(k)]->setGeometry(chart.right() + 6 + labelW, y, labelW, rowH);
    }
    const int ty = chart.bottom() + 4;
    timeLabels_[2]->setGeometry(chart.left(), ty, chart.width() / 3, rowH);
    timeLabels_[2]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    timeLabels_[1]->setGeometry(chart.left() + chart.width() / 3, ty, chart.width() / 3, rowH);
    timeLabels_[1]->setAlignment(Qt::AlignCenter);
    timeLabels_[0]->setGeometry(chart.left() + 2 * chart.width() / 3, ty, chart.width() / 3, rowH);
    timeLabels_[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MultiFrm::showScales()
{
    const SupplySlot& s = slot(selected_);
    for (ScaleFamily f : kFamilies) {
        const ScaleRange r = SlotScale(s, f);
        scaleBox(f, true)->setCurrentText(r.maxText);
        scaleBox(f, false)->setCurrentText(r.minText);
    }
    writeLargeChartLabels();
}

void MultiFrm::writeLargeChartLabels()
{
    const SupplySlot& s = slot(selected_);
    const std::pair<ScaleFamily, std::array<QLabel*, 11>*> sets[3] = {
        {ScaleFamily::Volts, &voltLabels_}, {ScaleFamily::Amps, &ampLabels_}, {ScaleFamily::Watts, &wattLabels_}};
    for (const auto& [family, labels] : sets) {
        const ScaleRange r = SlotScale(s, family);
        for (int k = 0; k <= 10; ++k)
            (*labels)[size_t(k)]->setText(ScaleLabelText(family, r.min, r.max, k, 10));
    }
    for (int k = 0; k < 3; ++k)
        timeLabels_[size_t(k)]->setText(ScaleLabelText(ScaleFamily::Time, s.MinT, s.MaxT, k, 2));
}

bool MultiFrm::storeScale(ScaleFamily family, double max, double min, bool everyRow)
{
    bool allStored = true;
    for (int i = 0; i < MaxSupplies; ++i) {
        if (!everyRow && i != selected_)
            continue;
        // A scale shown as it was is not written again: leaving a box
        // unchanged stores nothing (and a store that refuses writes says
        // so once, not at every focus change).
        SupplySlot wanted = slot(i);
        SetSlotScale(wanted, family, max, min);
        const ScaleRange now = SlotScale(slot(i), family);
        const ScaleRange next = SlotScale(wanted, family);
        if ((now.max == next.max && now.min == next.min) || (now.maxText == next.maxText && now.minText == next.minText))
            continue;
        // A refused write leaves the slot on the scale the store keeps.
        if (const StoreResult r = session_->storeSlotScale(i, family, max, min); !r) {
            reportStoreFailure(
                QStringLiteral("The %1 scale of ID %2").arg(ScaleFields(family).join(QLatin1Char('/')), SlotId(i)),
                r.error);
            allStored = false;
            continue;
        }
        groupLogs_->scalesChanged(i);
        thumbnails_[size_t(i)]->writeScaleLabels(slot(i));
    }
    return allStored;
}

void MultiFrm::scaleEdited(ScaleFamily family, ScaleEdit edit)
{
    QComboBox* maxBox = scaleBox(family, true);
    QComboBox* minBox = scaleBox(family, false);
    const ScaleRange r = ChooseScale(family, edit, maxBox->currentText(), minBox->currentText());
    if (maxBox->currentText() != r.maxText)
        maxBox->setCurrentText(r.maxText);
    if (minBox->currentText() != r.minText)
        minBox->setCurrentText(r.minText);
    if (!storeScale(family, r.max, r.min, allScalesBox_->isChecked()))
        showScales(); // the boxes show what the store kept
    writeLargeChartLabels();
    refreshPanels();
}

void MultiFrm::allScalesClicked()
{
    if (!allScalesBox_->isChecked())
        return;
    // Every supply takes the selected supply's scales.
    const SupplySlot from = slot(selected_);
    for (ScaleFamily f : kFamilies) {
        const ScaleRange r = SlotScale(from, f);
        storeScale(f, r.max, r.min, true);
    }
    refreshPanels();
}
