// The multi-supply console's chart scales: the scale combos of the tool
// strip, the large chart's labels and the per-row (or "All SP") storage.
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "common/log_chart.h"
#include "multi/multifrm.h"
#include "store/record_set.h"
#include "store/store.h"

namespace {

constexpr ScaleFamily kFamilies[4] = {ScaleFamily::Volts, ScaleFamily::Amps, ScaleFamily::Watts, ScaleFamily::Time};

} // namespace

QComboBox* MultiFrm::scaleCombo(ScaleFamily family, bool maximum) const
{
    switch (family) {
    case ScaleFamily::Volts: return maximum ? CmbVMax : CmbVMin;
    case ScaleFamily::Amps: return maximum ? CmbCMax : CmbCMin;
    case ScaleFamily::Watts: return maximum ? CmbWMax : CmbWMin;
    case ScaleFamily::Time: return maximum ? CmbTLen : CmbTMin;
    }
    return nullptr;
}

void MultiFrm::buildScaleStrip(QHBoxLayout* strip)
{
    struct Box {
        QComboBox** combo;
        const char* name;
        const char* caption;
        ScaleFamily family;
        bool maximum;
    };
    const Box boxes[8] = {
        {&CmbVMax, "CmbVMax", "V.Max:", ScaleFamily::Volts, true}, {&CmbVMin, "CmbVMin", "V.Min:", ScaleFamily::Volts, false},
        {&CmbCMax, "CmbCMax", "C.Max:", ScaleFamily::Amps, true},  {&CmbCMin, "CmbCMin", "C.Min:", ScaleFamily::Amps, false},
        {&CmbWMax, "CmbWMax", "W.Max:", ScaleFamily::Watts, true}, {&CmbWMin, "CmbWMin", "W.Min:", ScaleFamily::Watts, false},
        {&CmbTMin, "CmbTMin", "T.Min:", ScaleFamily::Time, false}, {&CmbTLen, "CmbTLen", "T.Len:", ScaleFamily::Time, true},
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
        *b.combo = combo;
        const ScaleFamily family = b.family;
        const ScaleEdit click = b.maximum ? ScaleEdit::ClickMax : ScaleEdit::ClickMin;
        const ScaleEdit leave = b.maximum ? ScaleEdit::LeaveMax : ScaleEdit::LeaveMin;
        connect(combo, &QComboBox::activated, this, [this, family, click] { ScaleEdited(family, click); });
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, [this, family, leave] {
            ScaleEdited(family, leave);
        });
    }
    CheckAll = new QCheckBox(QStringLiteral("All SP"), this);
    CheckAll->setObjectName(QStringLiteral("CheckAll"));
    strip->addWidget(CheckAll);
    connect(CheckAll, &QCheckBox::clicked, this, &MultiFrm::CheckAll_Click);
}

void MultiFrm::buildLargeChart()
{
    QFont small = font();
    small.setPointSizeF(7.5);
    const char* names[3] = {"LabSV", "LabSC", "LabSW"};
    std::array<QLabel*, 11>* sets[3] = {&LabSV, &LabSC, &LabSW};
    const QColor colours[3] = {LogVoltageColour, LogCurrentColour, LogPowerColour};
    for (int f = 0; f < 3; ++f)
        for (int k = 0; k <= 10; ++k) {
            auto* l = new QLabel(PBS);
            l->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(names[f])).arg(k));
            l->setFont(small);
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, colours[f]);
            l->setPalette(pal);
            l->installEventFilter(this);
            (*sets[f])[size_t(k)] = l;
        }
    for (int k = 0; k < 3; ++k) {
        auto* l = new QLabel(PBS);
        l->setObjectName(QStringLiteral("LabST(%1)").arg(k));
        l->setFont(small);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(220, 220, 220));
        l->setPalette(pal);
        l->installEventFilter(this);
        LabST[size_t(k)] = l;
    }
}

void MultiFrm::layoutLargeChart()
{
    const QRect area = PBS->rect();
    const int labelW = 52;
    const int rowH = 16;
    const QRect chart = area.adjusted(labelW + 8, rowH, -(2 * labelW + 8), -(rowH + 10));
    TPS->setGeometry(chart.isValid() ? chart : QRect(0, 0, 1, 1));
    for (int k = 0; k <= 10; ++k) {
        const int y = chart.bottom() - k * chart.height() / 10 - rowH / 2;
        LabSV[size_t(k)]->setGeometry(chart.left() - labelW - 4, y, labelW, rowH);
        LabSV[size_t(k)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        LabSC[size_t(k)]->setGeometry(chart.right() + 6, y, labelW, rowH);
        LabSW[size_t(k)]->setGeometry(chart.right() + 6 + labelW, y, labelW, rowH);
    }
    const int ty = chart.bottom() + 4;
    LabST[2]->setGeometry(chart.left(), ty, chart.width() / 3, rowH);
    LabST[2]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    LabST[1]->setGeometry(chart.left() + chart.width() / 3, ty, chart.width() / 3, rowH);
    LabST[1]->setAlignment(Qt::AlignCenter);
    LabST[0]->setGeometry(chart.left() + 2 * chart.width() / 3, ty, chart.width() / 3, rowH);
    LabST[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void MultiFrm::showScales()
{
    const SupplySlot& s = slot(session_->SelectedSupply);
    for (ScaleFamily f : kFamilies) {
        const ScaleRange r = SlotScale(s, f);
        scaleCombo(f, true)->setCurrentText(r.maxText);
        scaleCombo(f, false)->setCurrentText(r.minText);
    }
    writeLargeChartLabels();
}

void MultiFrm::writeLargeChartLabels()
{
    const SupplySlot& s = slot(session_->SelectedSupply);
    const std::pair<ScaleFamily, std::array<QLabel*, 11>*> sets[3] = {
        {ScaleFamily::Volts, &LabSV}, {ScaleFamily::Amps, &LabSC}, {ScaleFamily::Watts, &LabSW}};
    for (const auto& [family, labels] : sets) {
        const ScaleRange r = SlotScale(s, family);
        for (int k = 0; k <= 10; ++k)
            (*labels)[size_t(k)]->setText(ScaleLabelText(family, r.min, r.max, k, 10));
    }
    for (int k = 0; k < 3; ++k)
        LabST[size_t(k)]->setText(ScaleLabelText(ScaleFamily::Time, s.MinT, s.MaxT, k, 2));
}

bool MultiFrm::storeScale(ScaleFamily family, double max, double min, bool everyRow)
{
    const QStringList fields = ScaleFields(family);
    RecordSet& roster = store_.multiPs();
    bool allStored = true;
    for (int i = 0; i < MaxSupplies; ++i) {
        if (!everyRow && i != session_->SelectedSupply)
            continue;
        SupplySlot& s = session_->SupplySlots[size_t(i)];
        SupplySlot wanted = s;
        SetSlotScale(wanted, family, max, min);
        const ScaleRange stored = SlotScale(wanted, family);
        if (roster.findFirst({{QStringLiteral("ID"), SlotId(i)}})) {
            roster.edit();
            roster.setField(fields[0], stored.max);
            roster.setField(fields[1], stored.min);
            // A refused write leaves the slot on the scale the store keeps.
            if (const StoreResult r = roster.update(); !r) {
                reportStoreFailure(QStringLiteral("The %1 scale of ID %2").arg(fields.join(QLatin1Char('/')), SlotId(i)), r.error);
                allStored = false;
                continue;
            }
        }
        SetSlotScale(s, family, max, min);
        TS[size_t(i)]->writeScaleLabels(s);
    }
    return allStored;
}

void MultiFrm::ScaleEdited(ScaleFamily family, ScaleEdit edit)
{
    QComboBox* maxBox = scaleCombo(family, true);
    QComboBox* minBox = scaleCombo(family, false);
    const ScaleRange r = ChooseScale(family, edit, maxBox->currentText(), minBox->currentText());
    if (maxBox->currentText() != r.maxText)
        maxBox->setCurrentText(r.maxText);
    if (minBox->currentText() != r.minText)
        minBox->setCurrentText(r.minText);
    if (!storeScale(family, r.max, r.min, CheckAll->isChecked()))
        showScales(); // the boxes show what the store kept
    writeLargeChartLabels();
    RefreshPanels();
}

void MultiFrm::CheckAll_Click()
{
    if (!CheckAll->isChecked())
        return;
    // Every supply takes the selected supply's scales.
    const SupplySlot from = slot(session_->SelectedSupply);
    for (ScaleFamily f : kFamilies) {
        const ScaleRange r = SlotScale(from, f);
        storeScale(f, r.max, r.min, true);
    }
    RefreshPanels();
}
