#include "single/switch_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap SwitchImageList::Picture(int index, qreal dpr) const
{
    if (!IsValidIndex(index))
        return {};
    if (dpr <= 0)
        dpr = 1.0;
    if (dpr != cacheDpr_) {
        for (QPixmap& p : cache_)
            p = QPixmap();
        cacheDpr_ = dpr;
    }
    QPixmap& slot = cache_[index - kOn];
    if (slot.isNull()) {
        const QSize size = PictureSize();
        QPixmap pixmap(size * dpr);
        pixmap.setDevicePixelRatio(dpr);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        DrawSwitchPicture(painter, QRectF(QPointF(0, 0), QSizeF(size)), index);
        painter.end();
        slot = pixmap;
    }
    return slot;
}

void DrawSwitchPicture(QPainter& p, const QRectF& target, int index)
{
    const bool on = index == SwitchImageList::kOn || index == SwitchImageList::kOnHighlighted;
    const bool highlighted =
        index == SwitchImageList::kOnHighlighted || index == SwitchImageList::kOffHighlighted;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.topLeft());
    const double w = target.width();
    const double h = target.height();

    // Highlight: a warm glow around the bezel.
    if (highlighted) {
        p.setPen(Qt::NoPen);
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0xe0, 0x50, 0x30, 40 + (3 - i) * 30));
            p.drawRoundedRect(QRectF(2.0 - i, 2.0 - i, w - 4 + 2 * i, h - 4 + 2 * i), 7 + i, 7 + i);
        }
    }

    // Bezel.
    const QRectF bezel(2.5, 2.5, w - 5, h - 5);
    QLinearGradient bezelFill(bezel.topLeft(), bezel.bottomLeft());
    bezelFill.setColorAt(0.0, highlighted ? QColor(0x5c, 0x5e, 0x64) : QColor(0x48, 0x4a, 0x4f));
    bezelFill.setColorAt(1.0, QColor(0x1a, 0x1b, 0x1e));
    p.setPen(QPen(highlighted ? QColor(128, 0, 0) : QColor(0x0c, 0x0c, 0x0e), 1.2));
    p.setBrush(bezelFill);
    p.drawRoundedRect(bezel, 7, 7);

    // Well the rocker sits in.
    const QRectF well = bezel.adjusted(5, 5, -5, -5);
    p.setPen(QPen(QColor(0x05, 0x05, 0x06), 1.0));
    p.setBrush(QColor(0x0d, 0x0d, 0x0f));
    p.drawRoundedRect(well, 4, 4);

    // The rocker: the pressed half lies flat, the raised half catches light.
    const QRectF rocker = well.adjusted(2, 2, -2, -2);
    const double mid = rocker.center().y();
    const QRectF upper(rocker.left(), rocker.top(), rocker.width(), mid - rocker.top());
    const QRectF lower(rocker.left(), mid, rocker.width(), rocker.bottom() - mid);
    const QColor lit(0xe8, 0x2a, 0x18);
    const QColor unlit(0x6a, 0x16, 0x12);
    const QColor face = on ? lit : unlit;

    // Pressed half: flat and shaded toward the pivot. Raised half: the same
    // colour with a lit outer edge and a shadow falling onto the pivot.
    auto half = [&](const QRectF& r, bool pressed, bool top) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        const QColor outer = pressed ? face.darker(108) : face.darker(102);
        const QColor inner = pressed ? face.darker(135) : face.darker(125);
        g.setColorAt(top ? 0.0 : 1.0, outer);
        g.setColorAt(top ? 1.0 : 0.0, inner);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, 3, 3);
        if (!pressed) {
            const double edge = top ? r.top() + 1.2 : r.bottom() - 1.2;
            p.setPen(QPen(QColor(255, 255, 255, 70), 1.2));
            p.drawLine(QPointF(r.left() + 2, edge), QPointF(r.right() - 2, edge));
        }
    };
    half(upper, on, true);
    half(lower, !on, false);
    // Ridge between the halves.
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.2));
    p.drawLine(QPointF(rocker.left() + 1, mid), QPointF(rocker.right() - 1, mid));
    if (on) {
        // The lamp behind an "on" rocker glows through its face.
        QRadialGradient glow(upper.center(), rocker.height() * 0.5);
        glow.setColorAt(0.0, QColor(0xff, 0xa0, 0x70, 130));
        glow.setColorAt(1.0, QColor(0xff, 0x50, 0x20, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRoundedRect(rocker, 3, 3);
    }

    // Markings: "I" on the upper half, "O" on the lower half.
    const QColor mark = QColor(0xf4, 0xf0, 0xe8, 230);
    p.setPen(QPen(mark, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF uc = upper.center();
    p.drawLine(QPointF(uc.x(), uc.y() - upper.height() * 0.22),
               QPointF(uc.x(), uc.y() + upper.height() * 0.22));
    const QPointF lc = lower.center();
    const double r = lower.height() * 0.2;
    p.drawEllipse(lc, r * 0.85, r);
    p.restore();
}
