#include "single/output_switch.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// ------------------------------------------------------------ SwitchPicture

SwitchPicture::SwitchPicture(const SwitchImageList* images, QWidget* parent)
    : ClickableSurface(parent), images_(images)
{
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("ImageOnOff"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPictureIndex(SwitchImageList::kOff);
}

void SwitchPicture::setPictureIndex(int index)
{
    if (!SwitchImageList::IsValidIndex(index))
        return;
    index_ = index;
    const bool on = index == SwitchImageList::kOn || index == SwitchImageList::kOnHighlighted;
    setToolTip(on ? QStringLiteral("Click to Output Off") : QStringLiteral("Click to Output On"));
    update();
}

void SwitchPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap pixmap = images_->Picture(index_, devicePixelRatioF());
    const QSizeF size = SwitchImageList::PictureSize();
    p.drawPixmap(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), pixmap);
}

void SwitchPicture::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit entered();
}

// ------------------------------------------------------------- OutputSwitch

OutputSwitch::OutputSwitch(QWidget* parent) : QWidget(parent)
{
    picture_ = new SwitchPicture(&images_, this);
    label_ = new QLabel(QStringLiteral("OUTPUT"), this);
    label_->setObjectName(QStringLiteral("LcdOutput"));
    label_->setAlignment(Qt::AlignHCenter);
    QFont font = label_->font();
    font.setBold(true);
    label_->setFont(font);
    label_->installEventFilter(this);
    setLabelColour(Qt::black);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    layout->addWidget(picture_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    connect(picture_, &SwitchPicture::clicked, this, &OutputSwitch::clicked);
    connect(picture_, &SwitchPicture::entered, this, &OutputSwitch::hovered);
}

void OutputSwitch::showOutputOn(bool on)
{
    const bool highlighted = isHighlighted();
    if (on)
        picture_->setPictureIndex(highlighted ? SwitchImageList::kOnHighlighted : SwitchImageList::kOn);
    else
        picture_->setPictureIndex(highlighted ? SwitchImageList::kOffHighlighted : SwitchImageList::kOff);
}

void OutputSwitch::showOutputSwitched(bool on)
{
    showOutputOn(on);
    label_->setToolTip(picture_->toolTip());
}

bool OutputSwitch::showsOutputOn() const
{
    const int i = picture_->pictureIndex();
    return i == SwitchImageList::kOn || i == SwitchImageList::kOnHighlighted;
}

bool OutputSwitch::isHighlighted() const
{
    const int i = picture_->pictureIndex();
    return i == SwitchImageList::kOnHighlighted || i == SwitchImageList::kOffHighlighted;
}

void OutputSwitch::highlight()
{
    setLabelColour(QColor(128, 0, 0));
    if (picture_->pictureIndex() == SwitchImageList::kOn)
        picture_->setPictureIndex(SwitchImageList::kOnHighlighted);
    else if (picture_->pictureIndex() == SwitchImageList::kOff)
        picture_->setPictureIndex(SwitchImageList::kOffHighlighted);
}

void OutputSwitch::unhighlight()
{
    setLabelColour(Qt::black);
    if (picture_->pictureIndex() == SwitchImageList::kOnHighlighted)
        picture_->setPictureIndex(SwitchImageList::kOn);
    else if (picture_->pictureIndex() == SwitchImageList::kOffHighlighted)
        picture_->setPictureIndex(SwitchImageList::kOff);
}

void OutputSwitch::setMayHighlight(std::function<bool()> mayHighlight)
{
    mayHighlight_ = std::move(mayHighlight);
}

void OutputSwitch::hovered()
{
    if (!mayHighlight_ || mayHighlight_())
        highlight();
}

bool OutputSwitch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_ && event->type() == QEvent::Enter)
        hovered();
    return QWidget::eventFilter(watched, event);
}

void OutputSwitch::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    unhighlight();
}

void OutputSwitch::setLabelColour(const QColor& colour)
{
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, colour);
    label_->setPalette(pal);
}
