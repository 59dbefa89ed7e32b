#include "app/alarmfrm.h"

#include <QDateTime>
#include <QHBoxLayout>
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
    AlarmGrid = new QTableWidget(0, 5, this);
    AlarmGrid->setObjectName(QStringLiteral("AlarmGrid"));
    AlarmGrid->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Supply"), QStringLiteral("Rule"),
                                          QStringLiteral("Value"), QStringLiteral("State")});
    AlarmGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    AlarmGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    AlarmGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AlarmGrid->verticalHeader()->hide();
    AlarmGrid->horizontalHeader()->setStretchLastSection(true);
    AlarmGrid->setWordWrap(false);
    const int widths[4] = {150, 70, 260, 90};
    for (int c = 0; c < 4; ++c)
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

    connect(CmdAckAlarm, &QPushButton::clicked, this, &AlarmFrm::CmdAckAlarm_Click);
    connect(CmdAckAll, &QPushButton::clicked, this, &AlarmFrm::CmdAckAll_Click);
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

void AlarmFrm::refresh()
{
    if (!engine_)
        return;
    QList<int> selected;
    for (const QModelIndex& index : AlarmGrid->selectionModel()->selectedRows())
        selected.append(alarmIdAt(index.row()));
    const std::deque<Alarm>& alarms = engine_->alarms();
    AlarmGrid->setUpdatesEnabled(false);
    AlarmGrid->setRowCount(int(alarms.size()));
    int row = 0;
    for (auto it = alarms.rbegin(); it != alarms.rend(); ++it, ++row) {
        const Alarm& a = *it;
        QString state = AlarmStateName(a.state);
        if (a.state == AlarmState::Active && !a.conditionPresent)
            state += QStringLiteral(" (condition over)");
        for (const AlarmTransition& t : a.transitions)
            if (t.state == AlarmState::Acknowledged)
                state += QStringLiteral(" by ") + t.by;
        QString history;
        for (const AlarmTransition& t : a.transitions)
            history += QStringLiteral("%1  %2  %3%4\n")
                           .arg(LocalTime(t.timeMs), AlarmStateName(t.state), AlarmValueText(a.rule, t.value),
                                t.by.isEmpty() ? QString() : QStringLiteral("  ") + t.by);
        const QString cells[5] = {LocalTime(a.raisedMs()), a.supply,
                                  QStringLiteral("%1 (%2, %3)").arg(a.rule.name, AlarmKindName(a.rule.kind),
                                                                    AlarmSeverityName(a.rule.severity)),
                                  AlarmValueText(a.rule, a.raisedValue()), state};
        for (int c = 0; c < 5; ++c) {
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
    LabAlarmSummary->setText(QStringLiteral("%1 open, %2 not acknowledged")
                                 .arg(engine_->openCount())
                                 .arg(engine_->unacknowledgedCount()));
    CmdAckAll->setEnabled(engine_->unacknowledgedCount() > 0);
    selectionChanged();
}

void AlarmFrm::selectionChanged()
{
    bool any = false;
    if (engine_)
        for (const QModelIndex& index : AlarmGrid->selectionModel()->selectedRows())
            if (const Alarm* a = engine_->alarm(alarmIdAt(index.row())); a && a->state == AlarmState::Active)
                any = true;
    CmdAckAlarm->setEnabled(any);
}

void AlarmFrm::CmdAckAlarm_Click()
{
    if (!engine_)
        return;
    QList<int> ids;
    for (const QModelIndex& index : AlarmGrid->selectionModel()->selectedRows())
        ids.append(alarmIdAt(index.row()));
    const QString who = LoginName();
    for (int id : ids)
        engine_->acknowledge(id, who, BenchNowMs());
}

void AlarmFrm::CmdAckAll_Click()
{
    if (engine_)
        engine_->acknowledgeAll(LoginName(), BenchNowMs());
}
