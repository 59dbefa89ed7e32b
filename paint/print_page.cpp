#include "paint/print_page.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

std::optional<QLineF> ClipSegment(const QLineF& segment, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    const double x0 = segment.x1(), y0 = segment.y1();
    const double dx = segment.x2() - x0, dy = segment.y2() - y0;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy))
        return std::nullopt;
    // Liang-Barsky: the part of the segment (parameter t0..t1) that lies on
    // the inner side of all four edges. A direction of 0 along an axis (a
    // vertical or horizontal segment, or a point) only asks whether the start
    // lies inside on that axis.
    double t0 = 0.0, t1 = 1.0;
    const auto inside = [&](double p, double q) {
        if (p == 0.0)
            return q >= 0.0;
        const double t = q / p;
        if (p < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
        return true;
    };
    if (!inside(-dx, x0 - r.left()) || !inside(dx, r.right() - x0) || !inside(-dy, y0 - r.top())
        || !inside(dy, r.bottom() - y0))
        return std::nullopt;
    const QPointF a = t0 == 0.0 ? segment.p1() : QPointF(x0 + t0 * dx, y0 + t0 * dy);
    const QPointF b = t1 == 1.0 ? segment.p2() : QPointF(x0 + t1 * dx, y0 + t1 * dy);
    return QLineF(a, b);
}

QPageLayout PrintPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(5, 5, 5, 5),
                       QPageLayout::Millimeter);
}

void SetUpPrintPage(QPagedPaintDevice& device)
{
    device.setPageLayout(PrintPageLayout());
}

PrintPage::PrintPage(QPainter& painter, QPagedPaintDevice& device)
    : painter_(painter)
    , device_(device)
{
    const double dpi = device.logicalDpiX() > 0 ? device.logicalDpiX() : 72;
    pxPerMm_ = dpi / 25.4;
    widthMm_ = device.width() / pxPerMm_;
    heightMm_ = device.height() / pxPerMm_;
    // A condensed face where there is one: the labels on the right of the
    // chart share a narrow strip between the frame and the printable edge.
    font_ = QFont(QStringLiteral("DejaVu Sans"));
    font_.setStretch(QFont::SemiCondensed);
    // No ligatures: "Off" stays three letters for a reader of the PDF.
    font_.setStyleStrategy(QFont::PreferNoShaping);
    setFont(10);
}

QRectF PrintPage::rect(const QRectF& mm) const
{
    return {at(mm.left(), mm.top()), at(mm.right(), mm.bottom())};
}

void PrintPage::setFont(double points, bool bold)
{
    font_.setPointSizeF(points);
    font_.setBold(bold);
    painter_.setFont(font_);
}

double PrintPage::textWidth(const QString& text) const
{
    return QFontMetricsF(font_, &device_).horizontalAdvance(text) / pxPerMm_;
}

QString PrintPage::elided(const QString& text, double width) const
{
    if (width <= 0)
        return QString();
    return QFontMetricsF(font_, &device_).elidedText(text, Qt::ElideRight, px(width));
}

double PrintPage::fittingSize(const QStringList& texts, double width, double points, double smallest) const
{
    QFont font = font_;
    font.setPointSizeF(points);
    const QFontMetricsF fm(font, &device_);
    double widest = 0;
    for (const QString& t : texts)
        widest = std::max(widest, fm.horizontalAdvance(t) / pxPerMm_);
    if (widest <= width || widest <= 0)
        return points;
    // Text widths grow in proportion to the size, near enough; a little
    // under it keeps rounding from tipping it over.
    return std::max(smallest, points * width / widest * 0.98);
}

double PrintPage::textHeight() const
{
    return QFontMetricsF(font_, &device_).height() / pxPerMm_;
}

void PrintPage::text(double x, double y, const QString& text, TextAnchor anchor, const QColor& colour)
{
    const QFontMetricsF fm(font_, &device_);
    double left = px(x);
    double top = px(y);
    switch (anchor) {
    case TextAnchor::TopLeft: break;
    case TextAnchor::TopCentre: left -= fm.horizontalAdvance(text) / 2; break;
    case TextAnchor::TopRight: left -= fm.horizontalAdvance(text); break;
    case TextAnchor::MiddleLeft: top -= fm.height() / 2; break;
    case TextAnchor::MiddleCentre:
        left -= fm.horizontalAdvance(text) / 2;
        top -= fm.height() / 2;
        break;
    case TextAnchor::MiddleRight:
        left -= fm.horizontalAdvance(text);
        top -= fm.height() / 2;
        break;
    }
    painter_.setPen(colour);
    painter_.drawText(QPointF(left, top + fm.ascent()), text);
}

void PrintPage::line(double x1, double y1, double x2, double y2, const QColor& colour, double width)
{
    painter_.setPen(QPen(colour, px(width), Qt::SolidLine, Qt::FlatCap));
    painter_.drawLine(at(x1, y1), at(x2, y2));
}

void PrintPage::frame(const QRectF& mm, const QColor& colour, double width)
{
    painter_.setPen(QPen(colour, px(width), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(rect(mm));
}

bool PrintPage::newPage()
{
    return painter_.isActive() && device_.newPage();
}

bool PrintPage::failed() const
{
    return !painter_.isActive();
}

void DrawPrintGrid(PrintPage& page, const QRectF& f)
{
    const QColor centre(96, 96, 96);
    const QColor other(176, 176, 176);
    for (int k = 1; k <= 9; ++k) {
        const QColor& colour = k == 5 ? centre : other;
        const double x = f.left() + k * f.width() / 10.0;
        const double y = f.top() + k * f.height() / 10.0;
        page.line(x, f.top(), x, f.bottom(), colour, 0.15);
        page.line(f.left(), y, f.right(), y, colour, 0.15);
    }
    page.frame(f, Qt::black, 0.3);
}

bool PrintDocument(QPagedPaintDevice& device, const std::function<bool(PrintPage&)>& pages)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PrintPage page(painter, device);
    const bool ok = pages(page) && !page.failed();
    // end() finishes the document (and sends it to a printer).
    return painter.end() && ok;
}

QString PrintStampText(const QDateTime& when)
{
    return QLocale::system().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + when.time().toString(QStringLiteral("hh:mm:ss"));
}
