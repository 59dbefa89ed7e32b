#include "single/lcd_panel.h"

#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// User width of the glass content: the glyph area and the units column.
constexpr double kContentWidth = kLcdWidth + 8.0;
constexpr double kUnitsX = kLcdWidth + 1.0;          // left edge of the unit letters
constexpr double kStrokeWidth = 1.05;               // glyph stroke, in user units
constexpr double kDotWidth = 1.5;
const QPointF kLightCentre(kLcdWidth + 4.0, 45.5);
constexpr double kLightDiameter = 4.6;

const QColor kInk(0x12, 0x18, 0x10);                 // segment black
const QColor kGhost(0x12, 0x18, 0x10, 9);          // the faint unlit segments
const QColor kGlassTop(0xc4, 0xd3, 0xa6);
const QColor kGlassBottom(0xa6, 0xb8, 0x86);

void drawStrokes(QPainter& p, const QList<GlyphStroke>& strokes, const QColor& colour)
{
    QPen line(colour, kStrokeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    QPen dot(colour, kDotWidth, Qt::SolidLine, Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    for (const GlyphStroke& s : strokes) {
        switch (s.kind) {
        case GlyphStroke::Line:
            p.setPen(line);
            p.drawLine(s.from, s.to);
            break;
        case GlyphStroke::Box:
            p.setPen(line);
            p.drawRect(QRectF(s.from, s.to));
            break;
        case GlyphStroke::Dot:
            p.setPen(dot);
            p.drawPoint(s.from);
            break;
        }
    }
}

} // namespace

// ---------------------------------------------------------------- LcdSurface

LcdSurface::LcdSurface(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PD"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void LcdSurface::SetRows(const std::array<QString, 3>& rows)
{
    if (rows == rows_)
        return; // a poll with the same reading leaves the glass alone
    strokes_.clear();
    for (int i = 0; i < 3; ++i) {
        strokes_ += RowStrokes(rows[i], kRowTops[i]);
        if (rows[i] != rows_[i])
            update(rowRect(i));
    }
    rows_ = rows;
}

void LcdSurface::Clear()
{
    rows_ = {};
    strokes_.clear();
    update();
}

QRect LcdSurface::rowRect(int index) const
{
    // A glyph spans 2W below its top; strokes and dots reach a little past.
    const QPointF topLeft = UserToPixel({0, kRowTops[index] - 1.0});
    const QPointF bottomRight = UserToPixel({kLcdWidth, kRowTops[index] + 2 * kGlyphWidth + 1.5});
    return QRectF(topLeft, bottomRight).toAlignedRect().adjusted(-1, -1, 1, 1);
}

const QPixmap& LcdSurface::ghosts()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (ghosts_.size() == pixels && ghosts_.devicePixelRatio() == ratio)
        return ghosts_;
    ghosts_ = QPixmap(pixels);
    ghosts_.setDevicePixelRatio(ratio);
    ghosts_.fill(Qt::transparent);
    QPainter p(&ghosts_);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = Scale();
    p.translate(UserToPixel(QPointF(0, 0)));
    p.scale(s, s);
    p.setClipRect(QRectF(0, 0, kLcdWidth, kLcdHeight));
    // Unlit segments of the four visible positions, as real glass shows them.
    QList<GlyphStroke> strokes;
    for (double top : kRowTops)
        strokes += RowStrokes(QStringLiteral("8.8.8.8"), top);
    drawStrokes(p, strokes, kGhost);
    return ghosts_;
}

double LcdSurface::Scale() const
{
    return std::min(width() / kLcdWidth, height() / kLcdHeight);
}

QPointF LcdSurface::UserToPixel(QPointF user) const
{
    const double s = Scale();
    const QPointF origin((width() - kLcdWidth * s) / 2.0, (height() - kLcdHeight * s) / 2.0);
    return origin + user * s;
}

void LcdSurface::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.drawPixmap(0, 0, ghosts());
    p.setRenderHint(QPainter::Antialiasing);
    const double s = Scale();
    p.translate(UserToPixel(QPointF(0, 0)));
    p.scale(s, s);
    p.setClipRect(QRectF(0, 0, kLcdWidth, kLcdHeight));
    // Only the strokes of the rows being repainted.
    const QRect dirty = event->rect();
    QList<GlyphStroke> inRows;
    for (int i = 0; i < 3; ++i) {
        if (!dirty.intersects(rowRect(i)))
            continue;
        inRows += RowStrokes(rows_[i], kRowTops[i]);
    }
    drawStrokes(p, inRows, kInk);
}

// ------------------------------------------------------------- ActivityLight

ActivityLight::ActivityLight(QWidget* parent) : ClickableSurface(parent)
{
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("P_Light"));
    setAttribute(Qt::WA_NoSystemBackground);
}


// ------------------------------------------------------------------ LcdPanel

LcdPanel::LcdPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("LCD"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    pd_ = new LcdSurface(this);
    static const char* const captions[2] = {"V - const", "I - const"};
    for (int i = 0; i < 2; ++i) {
        modes_[i] = new QLabel(QString::fromLatin1(captions[i]), this);
        modes_[i]->setObjectName(QStringLiteral("LcdMd(%1)").arg(i));
        modes_[i]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        modes_[i]->setAttribute(Qt::WA_TranslucentBackground);
        QPalette pal = modes_[i]->palette();
        pal.setColor(QPalette::WindowText, kInk);
        modes_[i]->setPalette(pal);
        modes_[i]->hide();
    }
    light_ = new ActivityLight(this);
    connect(light_, &ActivityLight::clicked, this, &LcdPanel::lightClicked);

    hide();
    relayout();
}

void LcdPanel::DrawReadout(const ReadoutState& state)
{
    // An idle supply answers the same reading poll after poll: its rows are
    // made and drawn once.
    const DrawnReading from{state.polled(), state.lost(), state.hasPower(), state.volts(), state.amps(), state.power()};
    if (from == drawnFrom_ && !pd_->Rows()[0].isEmpty())
        return;
    drawnFrom_ = from;
    pd_->SetRows(ReadoutRowTexts(state));
}

void LcdPanel::ApplyReadoutAction(const ReadoutAction& action, const ReadoutState& state)
{
    if (action.redraw)
        DrawReadout(state);
    if (action.modeLabel >= 0)
        ShowMode(action.modeLabel);
    // The light blinks while the panel is still hidden too.
    if (action.toggleLight)
        setLightLit(!lit_);
    if (action.hideLight)
        setLightLit(false);
    if (action.showLcd && isHidden())
        show();
    if (action.hideLcd && !isHidden())
        hide();
}

void LcdPanel::setLightLit(bool lit)
{
    if (lit == lit_)
        return;
    lit_ = lit;
    light_->setLit(lit);
    update(lampRect());
}

void LcdPanel::ShowMode(int index)
{
    modes_[0]->setVisible(index == 0);
    modes_[1]->setVisible(index == 1);
}

QSize LcdPanel::sizeHint() const
{
    return {214, 236};
}

QSize LcdPanel::minimumSizeHint() const
{
    return {120, 134};
}

bool LcdPanel::hasHeightForWidth() const
{
    return true;
}

int LcdPanel::heightForWidth(int width) const
{
    const QSize hint = sizeHint();
    return width * hint.height() / hint.width();
}

// The panel body keeps the proportions of the size hint, centred in the widget,
// so a layout that gives more room in one direction leaves the panel's shape.
QRectF LcdPanel::bodyRect() const
{
    const QSizeF hint = sizeHint();
    const double s = std::min(width() / hint.width(), height() / hint.height());
    const QSizeF size = hint * s;
    return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

QRectF LcdPanel::glassRect() const
{
    const QRectF body = bodyRect();
    const double bezel = std::clamp(std::min(body.width(), body.height()) * 0.05, 5.0, 24.0);
    return body.adjusted(bezel, bezel, -bezel, -bezel);
}

void LcdPanel::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    relayout();
}

void LcdPanel::changeEvent(QEvent* event)
{
    // The units are drawn in the panel's font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        body_ = QPixmap();
    QFrame::changeEvent(event);
}

// Places the digit surface, the mode labels and the light inside the glass,
// centred and scaled so that the content keeps its proportions.
void LcdPanel::relayout()
{
    body_ = QPixmap();
    litLamp_ = QPixmap();
    const QRectF glass = glassRect();
    // Some air between the content and the glass edge.
    const double s = std::max(0.1, std::min(glass.width() / (kContentWidth + 3.0),
                                            glass.height() / (kLcdHeight + 3.0)));
    const QPointF origin(glass.center().x() - (kContentWidth * s) / 2.0,
                         glass.center().y() - (kLcdHeight * s) / 2.0);
    pd_->setGeometry(QRectF(origin, QSizeF(kLcdWidth * s, kLcdHeight * s)).toRect());

    auto toPanel = [this](QPointF user) { return pd_->mapToParent(pd_->UserToPixel(user)); };
    const double ps = pd_->Scale();
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(4.2 * ps))));
    for (QLabel* label : modes_) {
        label->setFont(font);
        label->setGeometry(QRectF(toPanel({1.0, 42.5}), toPanel({kLcdWidth, 49.5})).toRect());
    }
    const QPointF centre = toPanel(kLightCentre);
    const double d = std::max(4.0, kLightDiameter * ps);
    light_->setGeometry(QRectF(centre - QPointF(d / 2, d / 2), QSizeF(d, d)).toAlignedRect());
    update();
}

void LcdPanel::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (body_.size() != pixels || body_.devicePixelRatio() != ratio) {
        body_ = QPixmap(pixels);
        body_.setDevicePixelRatio(ratio);
        body_.fill(palette().color(backgroundRole()));
        QPainter p(&body_);
        paintBody(p);
    }
    QPainter p(this);
    p.drawPixmap(0, 0, body_);
    if (!lit_)
        return;
    // The lit lamp, drawn once per size: it blinks with every poll.
    const QRect lamp = lampRect();
    const QSize lampPixels = (QSizeF(lamp.size()) * ratio).toSize();
    if (litLamp_.size() != lampPixels || litLamp_.devicePixelRatio() != ratio) {
        litLamp_ = QPixmap(lampPixels);
        litLamp_.setDevicePixelRatio(ratio);
        litLamp_.fill(Qt::transparent);
        QPainter lp(&litLamp_);
        lp.translate(-lamp.topLeft());
        paintLamp(lp);
    }
    p.drawPixmap(lamp.topLeft(), litLamp_);
}

QRect LcdPanel::lampRect() const
{
    return light_->geometry().adjusted(-1, -1, 1, 1);
}

void LcdPanel::paintLamp(QPainter& p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(light_->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double d = std::min(r.width(), r.height());
    const QRectF lamp(r.center() - QPointF(d / 2, d / 2), QSizeF(d, d));

    QRadialGradient glow(lamp.center() - QPointF(d * 0.15, d * 0.18), d * 0.6);
    glow.setColorAt(0.0, QColor(0xff, 0xe0, 0xc0));
    glow.setColorAt(0.35, QColor(0xff, 0x3a, 0x1a));
    glow.setColorAt(1.0, QColor(0x9a, 0x10, 0x08));
    p.setPen(QPen(QColor(0x40, 0x08, 0x04), std::max(1.0, d * 0.08)));
    p.setBrush(glow);
    p.drawEllipse(lamp.adjusted(d * 0.04, d * 0.04, -d * 0.04, -d * 0.04));
}

void LcdPanel::paintBody(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer = bodyRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::max(4.0, std::min(outer.width(), outer.height()) * 0.045);

    // Bezel: dark moulded plastic with a soft top light.
    QLinearGradient bezel(outer.topLeft(), outer.bottomLeft());
    bezel.setColorAt(0.0, QColor(0x4a, 0x4d, 0x52));
    bezel.setColorAt(0.5, QColor(0x2c, 0x2e, 0x32));
    bezel.setColorAt(1.0, QColor(0x1c, 0x1d, 0x20));
    p.setPen(QPen(QColor(0x0e, 0x0e, 0x10), 1.0));
    p.setBrush(bezel);
    p.drawRoundedRect(outer, radius, radius);

    // Glass, slightly recessed.
    const QRectF glass = glassRect();
    QLinearGradient glassFill(glass.topLeft(), glass.bottomLeft());
    glassFill.setColorAt(0.0, kGlassTop);
    glassFill.setColorAt(1.0, kGlassBottom);
    p.setPen(QPen(QColor(0x10, 0x12, 0x0e), 1.0));
    p.setBrush(glassFill);
    p.drawRoundedRect(glass, radius * 0.4, radius * 0.4);
    p.setPen(QPen(QColor(0, 0, 0, 50), 2.0));
    p.drawLine(glass.topLeft() + QPointF(2, 1.5), glass.topRight() + QPointF(-2, 1.5));

    // Units beside the rows and the unlit socket of the light, on the glass.
    const double ps = pd_->Scale();
    auto toPanel = [this](QPointF user) { return pd_->mapToParent(pd_->UserToPixel(user)); };
    QFont unitFont = font();
    unitFont.setBold(true);
    unitFont.setPixelSize(std::max(6, static_cast<int>(std::lround(6.2 * ps))));
    p.setFont(unitFont);
    p.setPen(kInk);
    static const char* const units[3] = {"V", "A", "W"};
    for (int i = 0; i < 3; ++i) {
        const QPointF topLeft = toPanel({kUnitsX, kRowTops[i] + 2 * kGlyphWidth - 7.0});
        const QPointF bottomRight = toPanel({kContentWidth, kRowTops[i] + 2 * kGlyphWidth + 0.6});
        p.drawText(QRectF(topLeft, bottomRight), Qt::AlignLeft | Qt::AlignBottom,
                   QString::fromLatin1(units[i]));
    }
    const QPointF centre = toPanel(kLightCentre);
    const double d = kLightDiameter * ps;
    p.setPen(QPen(QColor(0x12, 0x18, 0x10, 90), std::max(1.0, d * 0.08)));
    p.setBrush(QColor(0x12, 0x18, 0x10, 28));
    p.drawEllipse(centre, d / 2 * 0.92, d / 2 * 0.92);
}
