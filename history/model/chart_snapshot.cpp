#include "history/model/chart_snapshot.h"

ChartContent ChartSnapshot::content() const
{
    ChartContent c;
    c.envelope = &envelope;
    c.marks = &marks;
    c.colours = colours;
    for (int q = 0; q < 3; ++q)
        c.shown[q] = shown[q];
    c.cursorA = cursorA;
    c.cursorB = cursorB;
    return c;
}

ChartSnapshot SnapshotChart(HistoryModel& model, QSize size)
{
    ChartSnapshot s;
    s.size = size;
    for (int q = 0; q < 3; ++q)
        s.shown[q] = model.isShown(Quantity(q));
    const ChartLayout layout = LayoutChart(QRectF(QPointF(0, 0), QSizeF(size)), s.shown);
    ReadEnvelope(model.folder(), model.shownSupplies(), model.view(), PlotColumns(layout), s.envelope);
    s.marks = model.marks();
    for (const SupplyEnvelope& e : s.envelope.supplies)
        s.colours.push_back(model.supplyColour(e.supply));
    s.cursorA = model.cursor(HistoryModel::Cursor::A);
    s.cursorB = model.cursor(HistoryModel::Cursor::B);
    return s;
}
