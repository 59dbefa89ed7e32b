#include "ui/elided_label.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

int ElidedLabel::fairWidth() const
{
    return fontMetrics().averageCharWidth() * 28 + 2 * (frameWidth() + margin());
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A short text keeps its whole width; only a long one gives way, down
    // to a few characters, when the bar is short of room.
    const QSize full = QLabel::sizeHint();
    const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMM")) + 2 * (frameWidth() + margin());
    const int width = full.width() <= fairWidth() ? full.width() : few;
    return {width, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    const QSize full = QLabel::sizeHint();
    return {std::max(minimumSizeHint().width(), std::min(full.width(), fairWidth())), full.height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    drawFrame(&p);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool ElidedLabel::event(QEvent* event)
{
    // The whole text as the tooltip while it does not fit.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && shownText() != text()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}
