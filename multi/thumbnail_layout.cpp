#include "multi/thumbnail_layout.h"

#include <algorithm>
#include <cmath>

ThumbnailArrangement ArrangeThumbnails(QSizeF view, QSizeF frame, const std::array<bool, MaxSupplies>& visible,
                                       int previousRows)
{
    ThumbnailArrangement a;
    const int count = int(std::count(visible.begin(), visible.end(), true));
    const double fw = std::max(frame.width(), 1.0);
    const double fh = std::max(frame.height(), 1.0);
    int columns = int(std::floor((view.width() + ThumbGapX) / (fw + ThumbGapX)));
    columns = std::max(columns, 1);
    if (count > 0)
        columns = std::min(columns, count);
    a.columns = columns;
    a.rows = count > 0 ? (count + columns - 1) / columns : previousRows;
    const int rows = std::max(a.rows, 0);
    a.panel = QSizeF(columns * fw + (columns - 1) * ThumbGapX + 0.3,
                     rows * fh + std::max(rows - 1, 0) * ThumbGapY + 5);
    const bool fitsAcross = a.panel.width() < view.width();
    const bool fitsDown = a.panel.height() < view.height();
    double left = fitsAcross ? (view.width() - a.panel.width()) / 2 : 0;
    double top = fitsDown ? (view.height() - a.panel.height()) / 2 : 0;
    if (fitsAcross && fitsDown)
        top -= 0.5;
    a.panelPos = QPointF(left, top);
    a.scrollMax = fitsDown ? 0 : std::floor(a.panel.height() - view.height());
    int n = 0;
    for (int i = 0; i < MaxSupplies; ++i) {
        if (!visible[size_t(i)])
            continue;
        const int col = n % columns;
        const int row = n / columns;
        a.framePos[size_t(i)] = QPointF(col * (fw + ThumbGapX) + 0.2, row * (fh + ThumbGapY) + 2);
        ++n;
    }
    return a;
}

QSizeF RosterViewSize(QSizeF frame, int count, QSizeF available)
{
    const double fw = std::max(frame.width(), 1.0);
    const double fh = std::max(frame.height(), 1.0);
    const int n = std::clamp(count, 1, int(MaxSupplies));
    auto across = [&](int columns) { return columns * fw + (columns - 1) * ThumbGapX + 1; };
    auto down = [&](int rows) { return rows * fh + std::max(rows - 1, 0) * ThumbGapY + 6; };
    const int widest = std::clamp(int(std::floor((available.width() - 1 + ThumbGapX) / (fw + ThumbGapX))), 1, n);
    int columns = widest;
    for (int c = 1; c <= widest; ++c)
        if (down((n + c - 1) / c) <= available.height()) {
            columns = c;
            break;
        }
    const int rows = (n + columns - 1) / columns;
    return QSizeF(std::min(across(columns), available.width()), std::min(down(rows), available.height()));
}
