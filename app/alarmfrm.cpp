#include "app/alarmfrm.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "alarms/alarm_engine.h"
#include "alarms/login_name.h"
#include "common/bench_events.h"

namespace {

QString LocalTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QColor RowColour(AlarmState state)
{
    switch (state) {
    case AlarmState::Active: return QColor(255, 200, 200);
    case AlarmState::Acknowledged: return QColor(255, 235, 190);
    case AlarmState::Cleared: break;
    }
    return QColor();
}

} // namespace

QString AlarmValueText(const AlarmRule& rule, double value)
{
    QString unit;
    switch (rule.kind) {
    case AlarmKind::VoltageHigh:
    case AlarmKind::VoltageLow: unit = QStringLiteral(" V"); break;
    case AlarmKind::CurrentHigh:
    case AlarmKind::CurrentLow: unit = QStringLiteral(" A"); break;
    case AlarmKind::PowerHigh: unit = QStringLiteral(" W"); break;
    case AlarmKind::Deviation:
        unit = rule.percent ? QStringLiteral(" %") : rule.of == DeviationOf::Voltage ? QStringLiteral(" V") : QStringLiteral(" A");
        break;
    case AlarmKind::LinkLost: return QString::number(value, 'f', 0) + QStringLiteral(" s");
    case AlarmKind::OutputFoundOff: return value == 0 ? QStringLiteral("off") : QStringLiteral("on");
    }
    return QString::number(value, 'g', 6) + unit;
}

AlarmFrm::AlarmFrm(AlarmEngine& engine, QWidget* parent) : QWidget(parent), engine_(&engine)
{
    setObjectName(QStringLiteral("AlarmFrm"));
    setWindowTitle(QStringLiteral("Alarms"));
    auto* layout = new QVBoxLayout(this);
    AlarmGrid = new QTableWidget(0, 6, this);
    AlarmGrid->setObjectName(QStringLiteral("AlarmGrid"));
    AlarmGrid->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Supply"), QStringLiteral("Rule"),
                                          QStringLiteral("Value"), QStringLiteral("State"), QStringLiteral("Guidance")});
    AlarmGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AlarmGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AlarmGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AlarmGrid->verticalHeader()->hide();
    AlarmGrid->horizontalHeader()->setStretchLastSection(true);
    AlarmGrid->setWordWrap(false);
    const int widths[5] = {150, 70, 260, 90, 240};
    for (int c = 0; c < 5; ++c)
        AlarmGrid->setColumnWidth(c, widths[c]);
    layout->addWidget(AlarmGrid, 1);

    auto* row = new QHBoxLayout;
    LabAlarmSummary = new QLabel(this);
    LabAlarmSummary->setObjectName(QStringLiteral("LabAlarmSummary"));
    row->addWidget(LabAlarmSummary, 1);
    CmdAckAlarm = new QPushButton(QStringLiteral("Acknowledge"), this);
    CmdAckAlarm->setObjectName(QStringLiteral("CmdAckAlarm"));
    CmdAckAll = new QPushButton(QStringLiteral("Acknowledge all"), this);
    CmdAckAll->setObjectName(QStringLiteral("CmdAckAll"));
    row->addWidget(CmdAckAlarm);
    row->addWidget(CmdAckAll);
    layout->addLayout(row);

    auto* more = new QHBoxLayout;
    TxtShelveMinutes = new QSpinBox(this);
    TxtShelveMinutes->setObjectName(QStringLiteral("TxtShelveMinutes"));
    TxtShelveMinutes->setRange(1, AlarmEngine::MaxShelveSeconds / 60);
    TxtShelveMinutes->setValue(60);
    TxtShelveMinutes->setSuffix(QStringLiteral(" min"));
    CmdShelveAlarm = new QPushButton(QStringLiteral("Shelve"), this);
    CmdShelveAlarm->setObjectName(QStringLiteral("CmdShelveAlarm"));
    CmbServiceSupply = new QComboBox(this);
    CmbServiceSupply->setObjectName(QStringLiteral("CmbServiceSupply"));
    CmdOutOfService = new QPushButton(QStringLiteral("Out of service"), this);
    CmdOutOfService->setObjectName(QStringLiteral("CmdOutOfService"));
    more->addWidget(TxtShelveMinutes);
    more->addWidget(CmdShelveAlarm);
    more->addStretch(1);
    more->addWidget(CmbServiceSupply);
    more->addWidget(CmdOutOfService);
    layout->addLayout(more);

    connect(CmdAckAlarm, &QPushButton::clicked, this, &AlarmFrm::CmdAckAlarm_Click);
    connect(CmdAckAll, &QPushButton::clicked, this, &AlarmFrm::CmdAckAll_Click);
    connect(CmdShelveAlarm, &QPushButton::clicked, this, &AlarmFrm::CmdShelveAlarm_Click);
    connect(CmdOutOfService, &QPushButton::clicked, this, &AlarmFrm::CmdOutOfService_Click);
    connect(CmbServiceSupply, &QComboBox::currentIndexChanged, this, &AlarmFrm::selectionChanged);
    connect(&engine, &AlarmEngine::outOfServiceChanged, this, &AlarmFrm::refresh);
    connect(AlarmGrid, &QTableWidget::itemSelectionChanged, this, &AlarmFrm::selectionChanged);
    connect(&engine, &AlarmEngine::alarmChanged, this, &AlarmFrm::refresh);
    resize(760, 380);
    refresh();
}

int AlarmFrm::alarmIdAt(int row) const
{
    const QTableWidgetItem* item = AlarmGrid->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

QList<int> AlarmFrm::selectedIds() const
{
    QList<int> ids;
    for (const QModelIndex& index : AlarmGrid->selectionModel()->selectedRows())
        ids.append(alarmIdAt(index.row()));
    return ids;
}

void AlarmFrm::refresh()
{
    if (!engine_)
        return;
    const QList<int> selected = selectedIds();
    // Open ones first, most severe first; then the cleared ones, newest first.
    QList<const Alarm*> rows = engine_->openBySeverity();
    const std::deque<Alarm>& alarms = engine_->alarms();
    for (auto it = alarms.rbegin(); it != alarms.rend(); ++it)
        if (it->state == AlarmState::Cleared)
            rows << &*it;
    AlarmGrid->setUpdatesEnabled(false);
    AlarmGrid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const Alarm& a = *rows[row];
        QString state = AlarmStateName(a.state);
        if (a.state == AlarmState::Active && !a.conditionPresent)
            state += QStringLiteral(" (condition over)");
        for (const AlarmTransition& t : a.transitions)
            if (t.state == AlarmState::Acknowledged)
                state += QStringLiteral(" by ") + t.by;
        if (a.state != AlarmState::Cleared) {
            if (engine_->actionPending(a))
                state += QStringLiteral(", switch-off not confirmed");
            if (const qint64 until = engine_->shelvedUntil(a); until > 0)
                state += QStringLiteral(", shelved until ") + LocalTime(until);
            if (engine_->outOfService(a.supplyHandle))
                state += QStringLiteral(", supply out of service");
        }
        QString history;
        for (const AlarmTransition& t : a.transitions)
            history += QStringLiteral("%1  %2  %3%4\n")
                           .arg(LocalTime(t.timeMs), AlarmStateName(t.state), AlarmValueText(a.rule, t.value),
                                t.by.isEmpty() ? QString() : QStringLiteral("  ") + t.by);
        const QString cells[6] = {LocalTime(a.raisedMs()), a.supply,
                                  QStringLiteral("%1 (%2, %3)").arg(a.rule.name, AlarmKindName(a.rule.kind),
                                                                    AlarmSeverityName(a.rule.severity)),
                                  AlarmValueText(a.rule, a.raisedValue()), state, a.rule.guidance};
        for (int c = 0; c < 6; ++c) {
            QTableWidgetItem* item = AlarmGrid->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                AlarmGrid->setItem(row, c, item);
            }
            item->setText(cells[c]);
            item->setToolTip(history.trimmed());
            item->setData(Qt::UserRole, a.id);
            const QColor colour = RowColour(a.state);
            item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
        }
    }
    AlarmGrid->clearSelection();
    for (int r = 0; r < AlarmGrid->rowCount(); ++r)
        if (selected.contains(alarmIdAt(r)))
            AlarmGrid->selectRow(r);
    AlarmGrid->setUpdatesEnabled(true);
    QString summary = QStringLiteral("%1 open, %2 not acknowledged").arg(engine_->openCount()).arg(engine_->unacknowledgedCount());
    const QString chosen = CmbServiceSupply->currentText();
    const QSignalBlocker quiet(CmbServiceSupply);
    CmbServiceSupply->clear();
    for (int h = 0; h < engine_->supplyCount(); ++h) {
        CmbServiceSupply->addItem(engine_->supplyName(h), h);
        if (engine_->outOfService(h))
            summary += QStringLiteral("; %1 out of service (%2, since %3)")
                           .arg(engine_->supplyName(h), engine_->outOfServiceBy(h),
                                LocalTime(engine_->outOfServiceSinceMs(h)));
    }
    CmbServiceSupply->setCurrentIndex(std::max(0, CmbServiceSupply->findText(chosen)));
    LabAlarmSummary->setText(summary);
    CmdAckAll->setEnabled(engine_->unacknowledgedCount() > 0);
    selectionChanged();
}

void AlarmFrm::selectionChanged()
{
    bool any = false;
    if (engine_)
        for (int id : selectedIds())
            if (const Alarm* a = engine_->alarm(id); a && a->state == AlarmState::Active)
                any = true;
    CmdAckAlarm->setEnabled(any);
    bool open = false;
    if (engine_)
        for (int id : selectedIds())
            if (const Alarm* a = engine_->alarm(id); a && a->state != AlarmState::Cleared)
                open = true;
    CmdShelveAlarm->setEnabled(open);
    const int h = CmbServiceSupply->currentData().isValid() ? CmbServiceSupply->currentData().toInt() : -1;
    CmdOutOfService->setEnabled(engine_ && h >= 0);
    CmdOutOfService->setText(engine_ && h >= 0 && engine_->outOfService(h) ? QStringLiteral("Back in service")
                                                                          : QStringLiteral("Out of service"));
}

void AlarmFrm::CmdShelveAlarm_Click()
{
    if (!engine_)
        return;
    const QString who = LoginName();
    for (int id : selectedIds())
        engine_->shelve(id, TxtShelveMinutes->value() * 60, who, BenchNowMs());
}

void AlarmFrm::CmdOutOfService_Click()
{
    if (!engine_ || !CmbServiceSupply->currentData().isValid())
        return;
    const int h = CmbServiceSupply->currentData().toInt();
    engine_->setOutOfService(h, !engine_->outOfService(h), LoginName(), BenchNowMs());
}

void AlarmFrm::CmdAckAlarm_Click()
{
    if (!engine_)
        return;
    const QString who = LoginName();
    for (int id : selectedIds())
        engine_->acknowledge(id, who, BenchNowMs());
}

void AlarmFrm::CmdAckAll_Click()
{
    if (engine_)
        engine_->acknowledgeAll(LoginName(), BenchNowMs());
}
