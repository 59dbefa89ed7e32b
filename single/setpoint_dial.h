#pragma once
#include <QWidget>

#include "single/dial_geometry.h"

// What the dial reads from the console each time it steps: the selected
// mode, the setpoint box texts and the supply's ratings and limits. The
// console implements it; the dial keeps a plain pointer and owns nothing.
class SetpointDialSource {
public:
    virtual ~SetpointDialSource() = default;
    // 0 while OptModeVC(0) "Voltage" is selected, 1 for "Current".
    virtual int dialMode() const = 0;
    // The text of TextSetVC(index).
    virtual QString setpointText(int index) const = 0;
    virtual SupplyLimits supplyLimits() const = 0;
};

// The setpoint dial, the picture "PC". The operator grabs the knob and turns
// it around the centre; each twelfth of a turn steps the selected setpoint by
// 0.1 (clockwise up), clamped to the limits, and the dial emits the new box
// text. It never talks to the supply: the console puts the text into
// TextSetVC(index) and the value goes out through "Set Voltage"/"Set Current".
//
// The dial's geometry lives in a 1600 x 1600 square of its own units, drawn
// as large as the widget allows, centred, with its aspect kept.
class SetpointDial : public QWidget {
    Q_OBJECT
public:
    explicit SetpointDial(QWidget* parent = nullptr);

    void setSource(SetpointDialSource* source) { source_ = source; }

    const DialState& state() const { return state_; }

    // Mouse handlers on the dial's own units (the widget's mouse events map
    // their pixels and call these).
    void pressKnob(Qt::MouseButton button, Qt::KeyboardModifiers shift, double x, double y);
    void dragKnob(Qt::MouseButtons button, Qt::KeyboardModifiers shift, double x, double y);
    void releaseKnob();

    // Schedules a repaint of the dial and the knob at its current place.
    void redraw();

    // Pixel <-> dial unit mapping for the widget's current size.
    QPointF toDial(QPointF pixel) const;
    QPointF toPixel(QPointF dial) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

signals:
    // A held knob stepped the setpoint: `text` is the new text of
    // TextSetVC(index).
    void setpointTurned(int index, const QString& text);
    // The knob was let go. The dial itself sends nothing on release.
    void knobReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double scale() const;
    QPointF origin() const;

    DialState state_;
    SetpointDialSource* source_ = nullptr;
};
