#include "multi/thumbnail_setup.h"

#include <algorithm>
#include <cmath>

QSize ThumbnailSliders(QSize now, SliderMoved moved, int value, QSize maximum, bool scale43)
{
    const int maxW = std::max(1, maximum.width());
    const int maxH = std::max(1, maximum.height());
    int w = now.width();
    int h = now.height();
    if (moved == SliderMoved::Width)
        w = std::clamp(value, 1, maxW);
    else
        h = std::clamp(value, 1, maxH);
    if (scale43) {
        if (moved == SliderMoved::Width) {
            h = int(std::lround(w * 3.0 / 4.0));
            if (h > maxH) {
                h = maxH;
                w = int(std::lround(maxH * 4.0 / 3.0));
            }
        } else {
            w = int(std::lround(h * 4.0 / 3.0));
            if (w > maxW) {
                w = maxW;
                h = int(std::lround(maxW * 3.0 / 4.0));
            }
        }
    }
    return {std::max(w, 1), std::max(h, 1)};
}
