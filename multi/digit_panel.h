#pragma once
#include <QColor>
#include <QString>

#include "multi/clickable_surface.h"

// A thumbnail's digit panel TD(i): the panel text drawn in the segment font
// on coordinates 0..124 across and 0..14 down, scaled to the widget.
class DigitPanel : public ClickableSurface {
    Q_OBJECT
public:
    explicit DigitPanel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QColor drawColour{96, 255, 96};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
