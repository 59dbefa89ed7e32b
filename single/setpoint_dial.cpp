#include "single/setpoint_dial.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

constexpr double HubRadius = 45;
constexpr double TickOuter = DialRadius - 66;
constexpr double TickInner = DialRadius - 130;

QRadialGradient faceGradient(double radius, QColor light, QColor dark)
{
    // Light falls from the upper left, as on a panel lit from above.
    QRadialGradient g(QPointF(DialCentreX, DialCentreY), radius,
                      QPointF(DialCentreX - radius * 0.35, DialCentreY - radius * 0.45));
    g.setColorAt(0, light);
    g.setColorAt(1, dark);
    return g;
}

void drawTicks(QPainter& p, double pixel)
{
    // One mark at every sector boundary, so the operator sees where a step falls.
    p.setPen(QPen(QColor(70, 70, 70), 1.6 * pixel, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        const double a = qDegreesToRadians(180.0 + 30.0 * i); // from nine o'clock, clockwise on screen
        const double c = std::cos(a), s = std::sin(a);
        const double inner = i % 3 == 0 ? TickInner - 30 : TickInner;
        p.drawLine(QPointF(DialCentreX + c * inner, DialCentreY + s * inner),
                   QPointF(DialCentreX + c * TickOuter, DialCentreY + s * TickOuter));
    }
}

void drawKnurl(QPainter& p, double pixel)
{
    // Fine ridges around the rim, the grip of a turning knob.
    for (int i = 0; i < 90; ++i) {
        const double a = qDegreesToRadians(4.0 * i);
        const double c = std::cos(a), s = std::sin(a);
        p.setPen(QPen(i % 2 ? QColor(20, 20, 20, 150) : QColor(150, 150, 150, 120), pixel));
        p.drawLine(QPointF(DialCentreX + c * (DialRadius - 27), DialCentreY + s * (DialRadius - 27)),
                   QPointF(DialCentreX + c * (DialRadius - 4), DialCentreY + s * (DialRadius - 4)));
    }
}

void drawHub(QPainter& p, double pixel)
{
    p.setPen(QPen(QColor(90, 90, 90), pixel));
    p.setBrush(faceGradient(HubRadius, QColor(200, 200, 200), QColor(110, 110, 110)));
    p.drawEllipse(QPointF(DialCentreX, DialCentreY), HubRadius, HubRadius);
}

void drawKnobSkirt(QPainter& p, QPointF knob)
{
    // A soft shadow below and to the right, then the knob's dark skirt.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(knob + QPointF(14, 22), KnobRadius + 6, KnobRadius + 6);
    QRadialGradient skirt(knob, KnobRadius, knob + QPointF(-35, -45));
    skirt.setColorAt(0, QColor(120, 120, 120));
    skirt.setColorAt(1, QColor(45, 45, 45));
    p.setBrush(skirt);
    p.drawEllipse(knob, KnobRadius, KnobRadius);
}

QBrush fillFor(int index, const DialPrimitive& prim)
{
    switch (index) {
    case 0: // bezel
        return faceGradient(prim.radius, QColor(95, 95, 95), QColor(35, 35, 35));
    case 1: { // brushed ring
        QConicalGradient g(prim.centre, 135);
        g.setColorAt(0.0, QColor(200, 200, 200));
        g.setColorAt(0.25, QColor(120, 120, 120));
        g.setColorAt(0.5, QColor(190, 190, 190));
        g.setColorAt(0.75, QColor(110, 110, 110));
        g.setColorAt(1.0, QColor(200, 200, 200));
        return g;
    }
    case 2: // face
        return faceGradient(prim.radius, QColor(250, 250, 250), QColor(214, 214, 214));
    case 3: { // knob cap, slightly domed
        QRadialGradient g(prim.centre, prim.radius, prim.centre + QPointF(-30, -35));
        g.setColorAt(0, QColor(245, 245, 245));
        g.setColorAt(0.6, QColor(175, 175, 175));
        g.setColorAt(1, QColor(125, 125, 125));
        return g;
    }
    default:
        return Qt::NoBrush;
    }
}

} // namespace

SetpointDial::SetpointDial(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PC"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::OpenHandCursor);
}

QSize SetpointDial::sizeHint() const
{
    return {160, 160};
}

QSize SetpointDial::minimumSizeHint() const
{
    return {80, 80};
}

double SetpointDial::scale() const
{
    return std::min(width(), height()) / DialPictureSize;
}

QPointF SetpointDial::origin() const
{
    const double side = std::min(width(), height());
    return {(width() - side) / 2.0, (height() - side) / 2.0};
}

QPointF SetpointDial::toDial(QPointF pixel) const
{
    const double s = scale();
    if (s <= 0)
        return {-1, -1};
    return (pixel - origin()) / s;
}

QPointF SetpointDial::toPixel(QPointF dial) const
{
    return origin() + dial * scale();
}

void SetpointDial::pressKnob(Qt::MouseButton, Qt::KeyboardModifiers, double x, double y)
{
    if (state_.press(x, y))
        setCursor(Qt::ClosedHandCursor);
}

void SetpointDial::dragKnob(Qt::MouseButtons, Qt::KeyboardModifiers, double x, double y)
{
    const DialState::Move move = state_.move(x, y);
    if (!move.inside)
        return;
    if (move.steps != 0 && source_) {
        const int mode = source_->dialMode() == CurrentSetpoint ? CurrentSetpoint : VoltageSetpoint;
        emit setpointTurned(mode, DialTurnedText(mode, source_->setpointText(mode), move.steps,
                                                 source_->supplyLimits()));
    }
    redraw();
}

void SetpointDial::releaseKnob()
{
    const bool wasHeld = state_.dragging();
    state_.release();
    setCursor(Qt::OpenHandCursor);
    if (wasHeld)
        emit knobReleased();
}

void SetpointDial::redraw()
{
    update();
}

void SetpointDial::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = toDial(event->position());
    pressKnob(event->button(), event->modifiers(), at.x(), at.y());
    event->accept();
}

void SetpointDial::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF at = toDial(event->position());
    dragKnob(event->buttons(), event->modifiers(), at.x(), at.y());
    event->accept();
}

void SetpointDial::mouseReleaseEvent(QMouseEvent* event)
{
    releaseKnob();
    event->accept();
}

void SetpointDial::paintEvent(QPaintEvent*)
{
    const double s = scale();
    if (s <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.45);
    p.translate(origin());
    p.scale(s, s);

    // Line widths are given in pixels; larger dials get proportionally
    // heavier lines so they keep their weight.
    const double pixel = std::max(1.0, std::min(width(), height()) / 160.0) / s;
    const QColor foreground = palette().color(QPalette::WindowText);

    const QList<DialPrimitive> prims = DrawDialPrimitives(state_.knob());
    for (int i = 0; i < prims.size(); ++i) {
        const DialPrimitive& prim = prims[i];
        if (i == 3)
            drawKnobSkirt(p, prim.centre);
        const QColor colour = prim.colour.isValid() ? prim.colour : foreground;
        p.setPen(QPen(colour, prim.lineWidth * pixel, Qt::SolidLine, Qt::RoundCap));
        if (prim.kind == DialPrimitive::Circle) {
            p.setBrush(fillFor(i, prim));
            p.drawEllipse(prim.centre, prim.radius, prim.radius);
        } else {
            p.drawLine(prim.from, prim.to);
        }
        if (i == 0)
            drawKnurl(p, pixel);
        if (i == 2) {
            drawTicks(p, pixel);
            drawHub(p, pixel);
        }
    }
}
