#pragma once
#include <QPixmap>
#include <QSize>

// The output switch pictures, drawn by the program (a rocker switch in its
// bezel), kept like an image list and indexed as the console uses them:
//   5 output on, 6 output off, 7 output on highlighted, 8 output off highlighted.
class SwitchImageList {
public:
    static constexpr int kOn = 5;
    static constexpr int kOff = 6;
    static constexpr int kOnHighlighted = 7;
    static constexpr int kOffHighlighted = 8;

    static bool IsValidIndex(int index) { return index >= kOn && index <= kOffHighlighted; }
    // Logical size of every picture, in device-independent pixels.
    static QSize PictureSize() { return {44, 62}; }

    // Picture `index` (5..8) at the device pixel ratio `dpr`; a null pixmap
    // for any other index. Pictures are cached per ratio.
    QPixmap Picture(int index, qreal dpr = 1.0) const;

private:
    mutable QPixmap cache_[4];
    mutable qreal cacheDpr_ = 0.0;
};

// Draws picture `index` (5..8) into `target` of a painter (used by the list).
void DrawSwitchPicture(class QPainter& painter, const QRectF& target, int index);
