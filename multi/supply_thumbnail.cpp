#include "multi/supply_thumbnail.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "common/lcd_glyphs.h"
#include "paint/log_chart.h"
#include "common/number_format.h"
#include "multi/digit_panel.h"
#include "multi/session/supply_slot.h"

namespace {

const QColor kFrameColour{0, 0, 0};
const QColor kSelectedColour{0, 0, 64};
const QColor kPictureColour{64, 64, 64};
const QColor kWatermarkColour{53, 53, 53};

// The label column beside the log picture, and the label row below it.
constexpr double kLabelAreaMm = 30.0;
constexpr double kLabelRowMm = 3.6;
constexpr double kMarginMm = 0.8;

} // namespace

double PixelsPerMm(const QWidget* widget)
{
    return widget->logicalDpiX() / 25.4;
}

LogPicture::LogPicture(QWidget* parent)
    : ClickableSurface(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LogPicture::setSlot(const SupplySlot* slot, int periodSeconds, int slotNumber, bool watermark)
{
    slot_ = slot;
    period_ = std::max(periodSeconds, 1);
    number_ = slotNumber;
    watermark_ = watermark;
    update();
}

void LogPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPictureColour);
    if (!slot_)
        return;
    const double w = width();
    const double h = height();
    if (watermark_) {
        // The slot number as two large digits behind the curves.
        const QString digits = SlotId(number_);
        // Two glyphs 5 wide, 3 apart, scaled to the picture's width.
        QPen pen(kWatermarkColour, std::max(1.0, h / 5.0));
        pen.setCosmetic(true);
        pen.setCapStyle(Qt::FlatCap);
        p.save();
        p.translate(w * 0.2, h * 0.15);
        p.scale(w * 0.6 / 13.0, h * 0.7 / (2 * kGlyphWidth));
        p.setPen(pen);
        for (int i = 0; i < 2; ++i)
            for (const GlyphStroke& s : DigitStrokes(digits[i], i * 8.0, 0.0)) {
                if (s.kind == GlyphStroke::Box)
                    p.drawRect(QRectF(s.from, s.to));
                else
                    p.drawLine(s.from, s.to);
            }
        p.restore();
    }
    const double tMax = slot_->MaxT;
    const double tMin = slot_->MinT;
    const double span = tMax - tMin;
    if (span <= 0)
        return;
    auto px = [&](double t) { return (tMax - t) / span * w; };
    auto py = [&](double y) { return (1.0 - y) * h; };
    p.setPen(QPen(Qt::black, 1));
    if (grid_) {
        for (int k = 1; k <= 9; ++k) {
            p.setPen(QPen(Qt::black, k == 5 ? 2 : 1));
            const double x = px(tMin + k * span / 10);
            p.drawLine(QLineF(x, py(0), x, py(1.01)));
            p.drawLine(QLineF(px(tMin), py(k * 0.1), px(tMax + 1), py(k * 0.1)));
        }
    } else {
        const double x = px(tMin + span / 2);
        p.drawLine(QLineF(x, py(0), x, py(1.01)));
        p.drawLine(QLineF(px(tMin), py(0.5), px(tMax + 1), py(0.5)));
    }
    ThumbnailChartPolylines(*slot_, period_, size(), polylines_);
    // Thumbnails draw plain lines; only the large chart is smoothed.
    p.setRenderHint(QPainter::Antialiasing, grid_);
    const QColor colours[3] = {LogVoltageColour, LogCurrentColour, LogPowerColour};
    for (int c = 0; c < 3; ++c) {
        p.setPen(QPen(colours[c], 1));
        for (int j = 0; j < polylines_.count(c); ++j) {
            const std::span<const QPointF> line = polylines_.polyline(c, j);
            p.drawPolyline(line.data(), int(line.size()));
        }
    }
}

SupplyThumbnail::SupplyThumbnail(int index, QWidget* parent)
    : QWidget(parent), index_(index)
{
    setObjectName(QStringLiteral("TS(%1)").arg(index));
    setAttribute(Qt::WA_OpaquePaintEvent);
    digitPanel_ = new DigitPanel(this);
    digitPanel_->setObjectName(QStringLiteral("TD(%1)").arg(index));
    logPicture_ = new LogPicture(this);
    logPicture_->setObjectName(QStringLiteral("TP(%1)").arg(index));
    connect(digitPanel_, &DigitPanel::clicked, this, [this] { emit clicked(index_); });
    connect(digitPanel_, &DigitPanel::doubleClicked, this, [this] { emit doubleClicked(index_); });
    connect(logPicture_, &LogPicture::clicked, this, [this] { emit clicked(index_); });
    connect(logPicture_, &LogPicture::doubleClicked, this, [this] { emit doubleClicked(index_); });
    QFont small = font();
    small.setPointSizeF(6.5);
    const char* families[4] = {"LabV", "LabC", "LabW", "LabT"};
    std::array<QLabel*, 3>* sets[4] = {&voltageScaleLabels_, &currentScaleLabels_, &powerScaleLabels_, &timeScaleLabels_};
    const QColor colours[4] = {LogVoltageColour, LogCurrentColour, LogPowerColour, QColor(200, 200, 200)};
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 3; ++k) {
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(families[f])).arg(3 * index + k));
            label->setFont(small);
            QPalette pal = label->palette();
            pal.setColor(QPalette::WindowText, colours[f]);
            label->setPalette(pal);
            label->installEventFilter(this);
            (*sets[f])[size_t(k)] = label;
        }
}

void SupplyThumbnail::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void SupplyThumbnail::writeScaleLabels(const SupplySlot& s)
{
    const auto v = [](double x) { return FormatNumber(x, QStringLiteral("0.0")) + QLatin1Char('V'); };
    const auto c = [](double x) { return FormatNumber(x, QStringLiteral("0.00")) + QLatin1Char('A'); };
    const auto w = [](double x) { return FormatNumber(x, QStringLiteral("0")) + QLatin1Char('W'); };
    const auto t = [](double x) { return FormatNumber(x, QStringLiteral("0")) + QLatin1Char('S'); };
    voltageScaleLabels_[0]->setText(v(s.MinV));
    voltageScaleLabels_[1]->setText(v(s.MinV + (s.MaxV - s.MinV) / 2.0));
    voltageScaleLabels_[2]->setText(v(s.MaxV));
    currentScaleLabels_[0]->setText(c(s.MinC));
    currentScaleLabels_[1]->setText(c(s.MinC + (s.MaxC - s.MinC) / 2.0));
    currentScaleLabels_[2]->setText(c(s.MaxC));
    powerScaleLabels_[0]->setText(w(s.MinW));
    powerScaleLabels_[1]->setText(w(s.MinW + (s.MaxW - s.MinW) / 2.0));
    powerScaleLabels_[2]->setText(w(s.MaxW));
    timeScaleLabels_[0]->setText(t(s.MinT));
    timeScaleLabels_[1]->setText(t(s.MinT + (double(s.MaxT) - s.MinT) / 2.0));
    timeScaleLabels_[2]->setText(t(s.MaxT));
}

void SupplyThumbnail::layoutFor(ThumbnailView view, double widthMm, double heightMm)
{
    const double mm = PixelsPerMm(this);
    const int m = int(kMarginMm * mm);
    const int tw = std::max(1, int(widthMm * mm));
    const int th = std::max(1, int(heightMm * mm));
    const int tdH = std::max(1, int(tw * 14.0 / 124.0));
    const int frameW = int((widthMm + kLabelAreaMm) * mm) + 2 * m;
    const int rowH = int(kLabelRowMm * mm);
    const bool digits = view != ThumbnailView::Log;
    const bool log = view != ThumbnailView::Digits;
    int y = m;
    digitPanel_->setVisible(digits);
    if (digits) {
        digitPanel_->setGeometry(m, y, tw, tdH);
        y += tdH + m;
    }
    logPicture_->setVisible(log);
    for (auto* set : {&voltageScaleLabels_, &currentScaleLabels_, &powerScaleLabels_, &timeScaleLabels_})
        for (QLabel* l : *set)
            l->setVisible(log);
    if (log) {
        logPicture_->setGeometry(m, y, tw, th);
        // Three columns beside the picture: maximum at the top, middle,
        // minimum at the bottom.
        const int colW = int(kLabelAreaMm * mm / 3);
        const std::array<QLabel*, 3>* cols[3] = {&voltageScaleLabels_, &currentScaleLabels_, &powerScaleLabels_};
        for (int c = 0; c < 3; ++c) {
            const int x = m + tw + 2 + c * colW;
            for (int k = 0; k < 3; ++k) {
                QLabel* l = (*cols[c])[size_t(k)];
                const int ly = k == 2 ? y : k == 1 ? y + (th - rowH) / 2 : y + th - rowH;
                l->setGeometry(x, ly, colW, rowH);
            }
        }
        timeScaleLabels_[2]->setGeometry(m, y + th, tw / 2, rowH);
        timeScaleLabels_[2]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        timeScaleLabels_[1]->setGeometry(m + tw / 4, y + th, tw / 2, rowH);
        timeScaleLabels_[1]->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        timeScaleLabels_[0]->setGeometry(m + tw / 2, y + th, tw / 2, rowH);
        timeScaleLabels_[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        y += th + rowH + m;
    }
    resize(frameW, y);
}

void SupplyThumbnail::setHealth(int health, const QString& tip)
{
    digitPanel_->setHealth(health);
    setToolTip(tip);
    digitPanel_->setToolTip(tip);
    logPicture_->setToolTip(tip);
    if (health == health_)
        return;
    health_ = health;
    update();
}

void SupplyThumbnail::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), selected_ ? kSelectedColour : kFrameColour);
    if (health_ > 0) {
        const QColor border = health_ == 1 ? QColor(255, 176, 32) : QColor(255, 64, 64);
        p.setPen(QPen(border, 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void SupplyThumbnail::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(index_);
}

void SupplyThumbnail::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(index_);
}

bool SupplyThumbnail::eventFilter(QObject* watched, QEvent* event)
{
    // The scale labels select their supply too.
    if (qobject_cast<QLabel*>(watched)) {
        if (event->type() == QEvent::MouseButtonPress)
            emit clicked(index_);
        else if (event->type() == QEvent::MouseButtonDblClick)
            emit doubleClicked(index_);
    }
    return QWidget::eventFilter(watched, event);
}
