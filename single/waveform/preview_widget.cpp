#include "single/waveform/preview_widget.h"

#include <QMouseEvent>
#include <QPainter>

PreviewWidget::PreviewWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PreviewWidget::setPicture(const PreviewPicture& picture)
{
    picture_ = picture;
    update();
}

QPoint PreviewWidget::pixelOf(double x, double y) const
{
    if (!picture_.scale)
        return {};
    return PreviewMapping(*picture_.scale, QSizeF(size())).toPixel(x, y).toPoint();
}

bool PreviewWidget::toUser(const QPointF& pixel, double* x, double* y) const
{
    if (!picture_.scale)
        return false;
    const QPointF user = PreviewMapping(*picture_.scale, QSizeF(size())).toUser(pixel);
    *x = user.x();
    *y = user.y();
    return true;
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PreviewColours colours;
    colours.background = palette().color(QPalette::Base);
    colours.fore = palette().color(QPalette::WindowText);
    colours.buttonText = palette().color(QPalette::ButtonText);
    DrawPreview(p, size(), picture_, colours, &grid_);
}

void PreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    double x = 0, y = 0;
    if (toUser(event->position(), &x, &y))
        emit pointerMoved(x, y);
}

void PreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    double x = 0, y = 0;
    if (toUser(event->position(), &x, &y))
        emit pointerReleased(event->button(), x, y);
}

void PreviewWidget::leaveEvent(QEvent*)
{
    emit pointerLeft();
}
