#pragma once
#include <QPixmap>
#include <QStyledItemDelegate>

// PictureOutputOn and PictureOutputOff: the pictures of the step grid's
// Output cells, drawn by the program (a lit and an unlit lamp).
QPixmap PictureOutputOn(qreal dpr = 1.0);
QPixmap PictureOutputOff(qreal dpr = 1.0);

// Paints an Output cell: its background and the picture of its marker,
// centred; the marker text itself (a space or a tab) is not drawn.
class OutputMarkerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
