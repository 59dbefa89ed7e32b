#include "ui/clickable_surface.h"

#include <QMouseEvent>

void ClickableSurface::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ClickableSurface::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ClickableSurface::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press too: its release clicks.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    mousePressEvent(event);
}
