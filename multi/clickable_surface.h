#pragma once
#include <QWidget>

// A drawing surface that reports left clicks and double clicks (the pieces
// of a thumbnail select their supply and open the large chart).
class ClickableSurface : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
