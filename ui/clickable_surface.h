#pragma once
#include <QWidget>

// A drawing surface that reports clicks as a push button does (the left
// button pressed and released over it) and left double clicks: the light
// and the output switch of the single console, the pieces of a thumbnail.
class ClickableSurface : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};
