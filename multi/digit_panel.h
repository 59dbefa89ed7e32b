#pragma once
#include <QColor>
#include <QString>

#include "ui/clickable_surface.h"

// A thumbnail's digit panel TD(i): the panel text drawn in the segment font
// on coordinates 0..124 across and 0..14 down, scaled to the widget.
class DigitPanel : public ClickableSurface {
    Q_OBJECT
public:
    explicit DigitPanel(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    // The segments' colour: green while the supply answers, amber while it
    // is late, red once it has stopped answering.
    void setHealth(int health);
    int health() const { return health_; }
    QColor drawColour() const { return drawColour_; }
    // Dark red while an alarm of the supply is open; a change repaints.
    QColor backgroundColour() const { return backgroundColour_; }
    void setBackgroundColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int health_ = 0;
    QColor drawColour_{96, 255, 96};
    QColor backgroundColour_{Qt::black};
};
