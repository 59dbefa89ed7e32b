#pragma once
#include <QPoint>
#include <QWidget>

#include <optional>

#include "history/model/history_chart.h"
#include "history/model/history_model.h"

class QLabel;

// The chart of the history window over its model. The wheel zooms about the
// mouse, a drag pans, a Shift+drag selects a range to zoom to, a click
// places cursor A and a right-click (or Ctrl+click) cursor B. Keys: Left and
// Right pan, Up/+ and Down/- zoom, Home and End go to the recording's ends,
// Ctrl+Left/Right move cursor A and Shift+Left/Right cursor B by one pixel
// (ten with Alt). Hovering an event mark shows its detail.
class HistoryChartView : public QWidget {
    Q_OBJECT
public:
    explicit HistoryChartView(HistoryModel& model, QWidget* parent = nullptr);

    ChartLayout chartLayout() const;
    // The content drawn now (also used by the exports).
    ChartContent content();
    // The detail of the mark under the mouse; empty when there is none.
    QString hoverText() const { return hoverText_; }
    // The x where a time is drawn, and the time at an x.
    double xOfTime(qint64 timeMs) const;
    qint64 timeOfX(double x) const;

    QSize sizeHint() const override { return {900, 520}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeCursorHandles();
    void moveCursorBy(HistoryModel::Cursor which, int pixels);
    void updateHover(const QPoint& pos);

    HistoryModel& model_;
    QLabel* cursorA_ = nullptr;
    QLabel* cursorB_ = nullptr;
    std::optional<QPoint> pressAt_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    bool selecting_ = false;
    bool dragged_ = false;
    QPoint lastDrag_;
    QRect band_;
    QString hoverText_;
};
