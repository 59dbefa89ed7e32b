#include "single/steps/output_marker_pictures.h"

#include <QApplication>
#include <QPainter>
#include <QRadialGradient>

#include "single/session/step_table.h"

namespace {

QPixmap Lamp(bool lit, qreal dpr)
{
    const QSize logical(16, 16);
    QPixmap pixmap(logical * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1.5, 1.5, 13, 13);
    QRadialGradient glow(r.center() - QPointF(2, 2), 8);
    glow.setColorAt(0, lit ? QColor(170, 255, 170) : QColor(200, 200, 200));
    glow.setColorAt(1, lit ? QColor(0, 150, 0) : QColor(90, 90, 90));
    p.setBrush(glow);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.drawEllipse(r);
    return pixmap;
}

} // namespace

QPixmap PictureOutputOn(qreal dpr)
{
    return Lamp(true, dpr);
}

QPixmap PictureOutputOff(qreal dpr)
{
    return Lamp(false, dpr);
}

void OutputMarkerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString marker = opt.text;
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (marker.isEmpty())
        return;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = marker == OutputOnMarker ? PictureOutputOn(dpr) : PictureOutputOff(dpr);
    const QSizeF size = picture.deviceIndependentSize();
    const QPointF at(option.rect.center().x() - size.width() / 2 + 0.5, option.rect.center().y() - size.height() / 2 + 0.5);
    painter->drawPixmap(at, picture);
}
