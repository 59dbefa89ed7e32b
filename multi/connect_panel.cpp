#include "multi/connect_panel.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "multi/connect_grid.h"
#include "multi/session/supply_slot.h"
#include "store/record_set.h"
#include "store/store.h"

using namespace ConnectGrid;

namespace {

int twipsToPixels(const QWidget* w, int twips)
{
    return int(twips / 1440.0 * w->logicalDpiX());
}

} // namespace

ConnectPanel::ConnectPanel(RecordSet& roster, QWidget* parent)
    : QWidget(parent), roster_(roster)
{
    setObjectName(QStringLiteral("PBC"));
    setAutoFillBackground(true);
    FGridMulti = new QTableWidget(this);
    FGridMulti->setObjectName(QStringLiteral("FGridMulti"));
    FGridMulti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGridMulti->setSelectionMode(QAbstractItemView::NoSelection);
    FGridMulti->verticalHeader()->hide();
    FGridMulti->installEventFilter(this);
    TextP = new QLineEdit(FGridMulti->viewport());
    TextP->setObjectName(QStringLiteral("TextP"));
    TextP->setFrame(false);
    TextP->hide();
    TextP->installEventFilter(this);
    CmdOKConnect = new QPushButton(QStringLiteral("Close"), this);
    CmdOKConnect->setObjectName(QStringLiteral("CmdOKConnect"));

    connect(FGridMulti, &QTableWidget::cellClicked, this, &ConnectPanel::FGridMulti_Click);
    connect(FGridMulti, &QTableWidget::currentCellChanged, this, [this](int, int column) {
        // Entering an editable cell places the editor.
        if (!filling_ && isVisible() && IsEditable(column))
            PlaceCellEditor();
    });
    connect(CmdOKConnect, &QPushButton::clicked, this, &ConnectPanel::closeClicked);
}

void ConnectPanel::FillConnectGrid()
{
    filling_ = true;
    FGridMulti->clear();
    FGridMulti->setColumnCount(ColumnCount);
    FGridMulti->setHorizontalHeaderLabels(Headers());
    const QList<Record> rows = roster_.rows();
    QList<QStringList> shown;
    for (const RosterEntry& entry : RosterEntries(rows))
        shown.append(CellsForRow(*entry.row));
    FGridMulti->setRowCount(int(shown.size()));
    for (int r = 0; r < shown.size(); ++r)
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QTableWidgetItem(shown[r][c]);
            item->setTextAlignment(IsLeftAligned(c) ? Qt::AlignLeft | Qt::AlignTop : Qt::Alignment(Qt::AlignCenter));
            FGridMulti->setItem(r, c, item);
        }
    // The columns keep their widths, widened where a header would not fit.
    const QFontMetrics metrics(FGridMulti->horizontalHeader()->font());
    for (int c = 0; c < ColumnCount; ++c)
        FGridMulti->setColumnWidth(c, std::max(twipsToPixels(this, WidthTwips(c)),
                                               metrics.horizontalAdvance(Headers()[c]) + 16));
    FGridMulti->verticalHeader()->setDefaultSectionSize(FGridMulti->fontMetrics().height() + 8);
    filling_ = false;
    ColourConnectGrid();
}

void ConnectPanel::ColourConnectGrid()
{
    FGridMulti->setUpdatesEnabled(false);
    for (int r = 0; r < FGridMulti->rowCount(); ++r) {
        const bool tint = IsTinted(FGridMulti->item(r, ColConnect)->text(), FGridMulti->item(r, ColVisible)->text());
        for (int c = 0; c < ColumnCount; ++c)
            FGridMulti->item(r, c)->setBackground(tint ? QBrush(TintColour) : QBrush());
    }
    FGridMulti->setUpdatesEnabled(true);
    FGridMulti->setFocus();
    TextP->hide();
}

bool ConnectPanel::findRow(int gridRow)
{
    QTableWidgetItem* id = FGridMulti->item(gridRow, ColId);
    return id && roster_.findFirst({{QStringLiteral("ID"), id->text()}});
}

void ConnectPanel::FGridMulti_Click(int row, int column)
{
    if (row < 0 || !findRow(row))
        return;
    if (column == ColConnect || column == ColVisible) {
        QTableWidgetItem* c = FGridMulti->item(row, ColConnect);
        QTableWidgetItem* v = FGridMulti->item(row, ColVisible);
        const Flags now{c->text(), v->text()};
        const Flags next = column == ColConnect ? ClickConnect(now) : ClickVisible(now);
        c->setText(next.connect);
        v->setText(next.visible);
        writeRow(row,
                 {{QStringLiteral("Connect"), !next.connect.isEmpty()},
                  {QStringLiteral("Visible"), next.visible == QLatin1String("Y")}},
                 QStringLiteral("The Connect and Visible flags of ID ") + FGridMulti->item(row, ColId)->text());
        ColourConnectGrid();
        return;
    }
    if (IsEditable(column)) {
        FGridMulti->setCurrentCell(row, column);
        PlaceCellEditor();
    }
}

void ConnectPanel::PlaceCellEditor()
{
    const int row = FGridMulti->currentRow();
    const int column = FGridMulti->currentColumn();
    QTableWidgetItem* item = FGridMulti->item(row, column);
    if (!item || !IsEditable(column))
        return;
    TextP->setMaxLength(MaxLength(column));
    TextP->setText(item->text());
    TextP->setGeometry(FGridMulti->visualItemRect(item).adjusted(1, 1, -1, -1));
    // Only the free texts take an input method.
    TextP->setAttribute(Qt::WA_InputMethodEnabled, column == ColLocation || column == ColDescription);
    TextP->show();
    TextP->selectAll();
    TextP->setFocus();
}

void ConnectPanel::moveRow(int delta)
{
    const int row = FGridMulti->currentRow() + delta;
    if (row < 0 || row >= FGridMulti->rowCount())
        return;
    FGridMulti->setCurrentCell(row, FGridMulti->currentColumn());
}

void ConnectPanel::TextP_KeyUp()
{
    const int row = FGridMulti->currentRow();
    const int column = FGridMulti->currentColumn();
    QTableWidgetItem* item = FGridMulti->item(row, column);
    if (!item || !IsEditable(column) || !TextP->isVisible())
        return;
    const CellEdit edit = EditCell(column, TextP->text());
    if (!edit.refused.isEmpty()) {
        // Kept as stored: the slot goes on with its last usable port.
        emit storeFailed(QStringLiteral("The ") + Headers()[column] + QStringLiteral(" of ID ") +
                             FGridMulti->item(row, ColId)->text(),
                         edit.refused);
        TextP->setText(item->text());
        return;
    }
    item->setText(edit.cellText);
    if (!findRow(row))
        return;
    if (!writeRow(row, {{Headers()[column], edit.fieldValue}},
                  QStringLiteral("The ") + Headers()[column] + QStringLiteral(" of ID ") +
                      FGridMulti->item(row, ColId)->text())) {
        TextP->setText(item->text());
        return;
    }
    const Record& r = roster_.current();
    const qint64 port = r.integer(QStringLiteral("Remote_Port"));
    emit addressEdited(r.text(QStringLiteral("ID")), r.text(QStringLiteral("Remote_IP")),
                       IsUsablePort(port) ? quint16(port) : quint16(0));
}

void ConnectPanel::storeFlags()
{
    QStringList refused;
    QString reason;
    for (int r = 0; r < FGridMulti->rowCount(); ++r) {
        if (!findRow(r))
            continue;
        const bool connect = FGridMulti->item(r, ColConnect)->text() == QLatin1String("Y");
        const bool visible = FGridMulti->item(r, ColVisible)->text() == QLatin1String("Y");
        const Record& stored = roster_.current();
        if (stored.value(QStringLiteral("Connect")).isValid() && stored.boolean(QStringLiteral("Connect")) == connect &&
            stored.value(QStringLiteral("Visible")).isValid() && stored.boolean(QStringLiteral("Visible")) == visible)
            continue; // the store holds them already
        roster_.edit();
        roster_.setField(QStringLiteral("Connect"), connect);
        roster_.setField(QStringLiteral("Visible"), visible);
        if (const StoreResult result = roster_.update(); !result) {
            refused.append(FGridMulti->item(r, ColId)->text());
            reason = result.error;
            showStoredRow(r);
        }
    }
    if (!refused.isEmpty())
        emit storeFailed(QStringLiteral("The Connect and Visible flags of ID ") + refused.join(QStringLiteral(", ")),
                         reason);
}

bool ConnectPanel::writeRow(int gridRow, const QList<QPair<QString, QVariant>>& fields, const QString& what)
{
    roster_.edit();
    for (const auto& [name, value] : fields)
        roster_.setField(name, value);
    const StoreResult stored = roster_.update();
    if (stored)
        return true;
    emit storeFailed(what, stored.error);
    showStoredRow(gridRow);
    return false;
}

void ConnectPanel::showStoredRow(int gridRow)
{
    if (!findRow(gridRow))
        return;
    const QStringList cells = CellsForRow(roster_.current());
    const bool wasFilling = filling_;
    filling_ = true;
    for (int c = 0; c < ColumnCount; ++c)
        if (QTableWidgetItem* item = FGridMulti->item(gridRow, c))
            item->setText(cells[c]);
    filling_ = wasFilling;
}

void ConnectPanel::LayoutConnectPanel()
{
    TextP->hide();
    const int w = width();
    const int h = height();
    const int narrower = w >= twipsToPixels(this, 1400) ? twipsToPixels(this, 1260) : 0;
    const int lower = h >= twipsToPixels(this, 500) ? twipsToPixels(this, 230) + CmdOKConnect->sizeHint().height() : 0;
    FGridMulti->setGeometry(0, 0, std::max(1, w - narrower), std::max(1, h - lower));
    const QSize b = CmdOKConnect->sizeHint();
    CmdOKConnect->setGeometry(w - twipsToPixels(this, 990) - b.width() / 2, h - twipsToPixels(this, 450) - b.height() / 2,
                              b.width(), b.height());
}

void ConnectPanel::resizeEvent(QResizeEvent*)
{
    LayoutConnectPanel();
}

bool ConnectPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FGridMulti && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int column = FGridMulti->currentColumn();
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (column == ColLocation || column == ColConnect)) {
            FGridMulti_Click(FGridMulti->currentRow(), column);
            return true;
        }
    }
    if (watched == TextP && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Up) {
            moveRow(-1);
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            moveRow(1);
            return true;
        }
    }
    if (watched == TextP && event->type() == QEvent::KeyRelease)
        TextP_KeyUp();
    return QWidget::eventFilter(watched, event);
}
