#include "history/history_chart_view.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace {
constexpr int kDragThreshold = 4;
constexpr double kWheelZoom = 0.8; // per wheel notch
constexpr double kKeyZoom = 0.5;
constexpr double kKeyPan = 0.1; // share of the view per arrow key

QLabel* cursorHandle(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(14, 14);
    label->setStyleSheet(QStringLiteral("background: #202020; color: white; font-size: 10px; font-weight: bold;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}
} // namespace

HistoryChartView::HistoryChartView(HistoryModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("HistoryChart"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumSize(240, 200);
    cursorA_ = cursorHandle(QStringLiteral("CursorA"), QStringLiteral("A"), this);
    cursorB_ = cursorHandle(QStringLiteral("CursorB"), QStringLiteral("B"), this);
    auto repaint = [this] {
        placeCursorHandles();
        update();
    };
    connect(&model_, &HistoryModel::viewChanged, this, repaint);
    connect(&model_, &HistoryModel::suppliesChanged, this, repaint);
    connect(&model_, &HistoryModel::cursorsChanged, this, repaint);
    connect(&model_, &HistoryModel::quantitiesChanged, this, repaint);
    connect(&model_, &HistoryModel::dataChanged, this, qOverload<>(&QWidget::update));
    connect(&model_, &HistoryModel::readsSettled, this, qOverload<>(&QWidget::update));
}

ChartLayout HistoryChartView::chartLayout() const
{
    const bool shown[3] = {model_.isShown(Quantity::Volts), model_.isShown(Quantity::Amps),
                           model_.isShown(Quantity::Watts)};
    return LayoutChart(QRectF(rect()), shown);
}

ChartContent HistoryChartView::content()
{
    const ChartLayout layout = chartLayout();
    ChartContent c;
    c.envelope = &model_.envelope(PlotColumns(layout));
    c.marks = &model_.marks();
    for (const SupplyEnvelope& s : c.envelope->supplies)
        c.colours.push_back(model_.supplyColour(s.supply));
    for (int q = 0; q < 3; ++q)
        c.shown[q] = model_.isShown(Quantity(q));
    c.cursorA = model_.cursor(HistoryModel::Cursor::A);
    c.cursorB = model_.cursor(HistoryModel::Cursor::B);
    c.reading = model_.isReading();
    return c;
}

double HistoryChartView::xOfTime(qint64 timeMs) const
{
    return XOfTime(timeMs, model_.view(), chartLayout().plot);
}

qint64 HistoryChartView::timeOfX(double x) const
{
    return TimeOfX(x, model_.view(), chartLayout().plot);
}

void HistoryChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintHistoryChart(p, QRectF(rect()), content());
    if (selecting_ && !band_.isEmpty()) {
        const QRectF plot = chartLayout().plot;
        QColor fill(0x33, 0x66, 0xcc, 50);
        p.fillRect(QRectF(band_.left(), plot.top(), band_.width(), plot.height()), fill);
        p.setPen(QColor(0x33, 0x66, 0xcc));
        p.drawRect(QRectF(band_.left(), plot.top(), band_.width(), plot.height()));
    }
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void HistoryChartView::resizeEvent(QResizeEvent*)
{
    placeCursorHandles();
}

void HistoryChartView::placeCursorHandles()
{
    const ChartLayout layout = chartLayout();
    auto place = [&](QLabel* handle, std::optional<qint64> t) {
        const double x = t ? std::round(XOfTime(*t, model_.view(), layout.plot)) : -1;
        if (!t || x < layout.plot.left() || x > layout.plot.right()) {
            handle->hide();
            return;
        }
        handle->move(int(x) - handle->width() / 2, int(layout.marks.top()));
        handle->show();
        handle->raise();
    };
    place(cursorA_, model_.cursor(HistoryModel::Cursor::A));
    place(cursorB_, model_.cursor(HistoryModel::Cursor::B));
}

void HistoryChartView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    pressAt_ = event->position().toPoint();
    lastDrag_ = *pressAt_;
    pressButton_ = event->button();
    selecting_ = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier);
    dragged_ = false;
    band_ = QRect();
}

void HistoryChartView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!pressAt_ || pressButton_ != Qt::LeftButton) {
        updateHover(pos);
        return;
    }
    if (!dragged_ && (pos - *pressAt_).manhattanLength() < kDragThreshold)
        return;
    dragged_ = true;
    if (selecting_) {
        band_ = QRect(QPoint(std::min(pos.x(), pressAt_->x()), 0), QPoint(std::max(pos.x(), pressAt_->x()), 1));
        update();
        return;
    }
    const double plotWidth = std::max(chartLayout().plot.width(), 1.0);
    const qint64 delta = std::llround(double(lastDrag_.x() - pos.x()) * double(model_.view().length()) / plotWidth);
    lastDrag_ = pos;
    model_.panBy(delta, false);
}

void HistoryChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressAt_)
        return;
    const QPoint pos = event->position().toPoint();
    if (selecting_ && dragged_ && band_.width() > 1) {
        model_.setView({timeOfX(band_.left()), timeOfX(band_.right())});
    } else if (dragged_ && !selecting_) {
        model_.rememberView(); // the whole drag is one step back
    } else if (!dragged_) {
        const bool second = pressButton_ == Qt::RightButton ||
                            (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
        const QRectF plot = chartLayout().plot;
        if (pos.x() >= plot.left() && pos.x() <= plot.right())
            model_.setCursor(second ? HistoryModel::Cursor::B : HistoryModel::Cursor::A, timeOfX(pos.x()));
    }
    pressAt_.reset();
    selecting_ = false;
    dragged_ = false;
    band_ = QRect();
    update();
}

void HistoryChartView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    model_.zoomAbout(timeOfX(event->position().x()), std::pow(kWheelZoom, notches));
    event->accept();
}

void HistoryChartView::moveCursorBy(HistoryModel::Cursor which, int pixels)
{
    const TimeSpan view = model_.view();
    const double msPerPixel = double(view.length()) / std::max(chartLayout().plot.width(), 1.0);
    const qint64 from = model_.cursor(which).value_or(view.from + view.length() / 2);
    model_.setCursor(which, from + std::llround(pixels * msPerPixel));
}

void HistoryChartView::keyPressEvent(QKeyEvent* event)
{
    const TimeSpan view = model_.view();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int step = (mods & Qt::AltModifier) ? 10 : 1;
    const int direction = event->key() == Qt::Key_Left ? -1 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (mods & Qt::ControlModifier)
            moveCursorBy(HistoryModel::Cursor::A, direction * step);
        else if (mods & Qt::ShiftModifier)
            moveCursorBy(HistoryModel::Cursor::B, direction * step);
        else
            model_.panBy(direction * std::llround(double(view.length()) * kKeyPan));
        return;
    case Qt::Key_Up:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        model_.zoomAbout(view.from + view.length() / 2, kKeyZoom);
        return;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        model_.zoomAbout(view.from + view.length() / 2, 1 / kKeyZoom);
        return;
    case Qt::Key_Home:
        model_.goHome();
        return;
    case Qt::Key_End:
        model_.goEnd();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void HistoryChartView::updateHover(const QPoint& pos)
{
    const ChartLayout layout = chartLayout();
    const EventMarks& marks = model_.marks();
    QString text;
    if (pos.y() >= layout.marks.top() && pos.y() <= layout.plot.bottom()) {
        // Every mark under the glyph, a line each, so none hides another.
        constexpr size_t kLinesShown = 12;
        const std::vector<int> near = MarksNear(marks, model_.view(), layout.plot, pos.x());
        QStringList lines;
        for (size_t i = 0; i < near.size() && i < kLinesShown; ++i)
            lines << MarkDetailText(marks.marks[size_t(near[i])]);
        if (near.size() > kLinesShown)
            lines << QStringLiteral("and %1 more").arg(near.size() - kLinesShown);
        text = lines.join(QLatin1Char('\n'));
    } else if (layout.legend.contains(pos)) {
        // The supplies the legend had no room for.
        const ChartEnvelope& env = model_.envelope(PlotColumns(layout));
        const LegendLayout legend = LayoutLegend(layout.legend, &env);
        if (!legend.more.isEmpty() && pos.x() >= legend.moreRect.left() - 4 && pos.x() <= legend.moreRect.right() + 4) {
            QStringList rest;
            for (size_t i = legend.entries.size(); i < env.supplies.size(); ++i)
                rest << env.supplies[i].supply;
            text = rest.join(QStringLiteral(", "));
        }
    }
    if (text == hoverText_)
        return;
    hoverText_ = text;
    setToolTip(text);
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(pos), text, this);
}
