#include "multi/digit_panel.h"

#include <QPainter>

#include <algorithm>

#include "multi/digit_panel_strokes.h"

DigitPanel::DigitPanel(QWidget* parent)
    : ClickableSurface(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DigitPanel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void DigitPanel::setHealth(int health)
{
    if (health == health_)
        return;
    health_ = health;
    static const QColor colours[3] = {{96, 255, 96}, {255, 176, 32}, {255, 64, 64}};
    drawColour_ = colours[std::clamp(health, 0, 2)];
    update();
}

void DigitPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), backgroundColour_);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width() / kDigitPanelWidth, height() / kDigitPanelHeight);
    QPen pen(drawColour_, 1.0);
    pen.setCosmetic(true);
    pen.setWidthF(std::max(1.0, height() / 14.0));
    p.setPen(pen);
    for (const GlyphStroke& s : DigitPanelStrokes(text_)) {
        switch (s.kind) {
        case GlyphStroke::Line: p.drawLine(s.from, s.to); break;
        case GlyphStroke::Box: p.drawRect(QRectF(s.from, s.to)); break;
        case GlyphStroke::Dot: p.fillRect(QRectF(s.from - QPointF(0.9, 0.9), QSizeF(1.8, 1.8)), drawColour_); break;
        }
    }
}

void DigitPanel::setBackgroundColour(const QColor& colour)
{
    if (colour == backgroundColour_)
        return;
    backgroundColour_ = colour;
    update();
}
