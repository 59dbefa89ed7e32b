#include "multi/thumbnail_setup_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "multi/supply_thumbnail.h"
#include "multi/thumbnail_setup.h"

ThumbnailSetupPanel::ThumbnailSetupPanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PBT"));
    setAutoFillBackground(true);
    PBTB = new QFrame(this);
    PBTB->setObjectName(QStringLiteral("PBTB"));
    PBTB->setFrameStyle(QFrame::Box | QFrame::Sunken);
    PT = new QFrame(PBTB);
    PT->setObjectName(QStringLiteral("PT"));
    PT->setAutoFillBackground(true);
    QPalette dark = PT->palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    PT->setPalette(dark);
    SliderH = new QSlider(Qt::Horizontal, this);
    SliderH->setObjectName(QStringLiteral("SliderH"));
    SliderV = new QSlider(Qt::Vertical, this);
    SliderV->setObjectName(QStringLiteral("SliderV"));
    SliderV->setInvertedAppearance(true);
    Check1 = new QCheckBox(QStringLiteral("Scale 4:3"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    auto* widthCaption = new QLabel(QStringLiteral("Windth:"), this);
    widthCaption->setObjectName(QStringLiteral("LabWidthCaption"));
    auto* heightCaption = new QLabel(QStringLiteral("Height:"), this);
    heightCaption->setObjectName(QStringLiteral("LabHeightCaption"));
    LabWidth = new QLabel(this);
    LabWidth->setObjectName(QStringLiteral("LabWidth"));
    LabHeight = new QLabel(this);
    LabHeight->setObjectName(QStringLiteral("LabHeight"));
    CmdOK = new QPushButton(QStringLiteral("OK"), this);
    CmdOK->setObjectName(QStringLiteral("CmdOK"));
    CmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    connect(SliderH, &QSlider::valueChanged, this, [this](int v) { sliderMoved(true, v); });
    connect(SliderV, &QSlider::valueChanged, this, [this](int v) { sliderMoved(false, v); });
    connect(Check1, &QCheckBox::clicked, this, [this] { sliderMoved(true, SliderH->value()); });
    connect(CmdOK, &QPushButton::clicked, this,
            [this] { emit accepted(SliderH->value(), SliderV->value(), Check1->isChecked()); });
    connect(CmdCancel, &QPushButton::clicked, this, &ThumbnailSetupPanel::cancelled);
    // The captions sit left of their values.
    widthCaption->setGeometry(10, 10, 60, 20);
    heightCaption->setGeometry(10, 34, 60, 20);
    LabWidth->setGeometry(72, 10, 60, 20);
    LabHeight->setGeometry(72, 34, 60, 20);
    Check1->setGeometry(140, 10, 120, 20);
}

void ThumbnailSetupPanel::open(QSizeF viewMm, int widthMm, int heightMm, bool scale43)
{
    mm_ = PixelsPerMm(this);
    const double boxLeftMm = 8, boxTopMm = 18;
    // The preview box reaches 27 short of the right edge and 10 short of the bottom.
    const double boxW = std::max(10.0, viewMm.width() - 7 - 27 - boxLeftMm);
    const double boxH = std::max(10.0, viewMm.height() - 5 - 10 - boxTopMm);
    PBTB->setGeometry(int(boxLeftMm * mm_), int(boxTopMm * mm_), int(boxW * mm_), int(boxH * mm_));
    SliderH->setGeometry(PBTB->x(), PBTB->geometry().bottom() + 4, PBTB->width(), 22);
    SliderV->setGeometry(PBTB->geometry().right() + 6, PBTB->y(), 22, PBTB->height());
    CmdOK->setGeometry(SliderV->geometry().right() + 12, PBTB->geometry().bottom() - 64, 80, 28);
    CmdCancel->setGeometry(SliderV->geometry().right() + 12, PBTB->geometry().bottom() - 28, 80, 28);
    adjusting_ = true;
    SliderH->setRange(1, int(boxW));
    SliderV->setRange(1, int(boxH));
    SliderH->setValue(widthMm);
    SliderV->setValue(heightMm);
    Check1->setChecked(scale43);
    adjusting_ = false;
    sliderMoved(true, SliderH->value());
}

void ThumbnailSetupPanel::sliderMoved(bool width, int value)
{
    if (adjusting_)
        return;
    adjusting_ = true;
    const QSize next = ThumbnailSliders({SliderH->value(), SliderV->value()},
                                        width ? SliderMoved::Width : SliderMoved::Height, value,
                                        {SliderH->maximum(), SliderV->maximum()}, Check1->isChecked());
    SliderH->setValue(next.width());
    SliderV->setValue(next.height());
    adjusting_ = false;
    showPreview();
}

void ThumbnailSetupPanel::showPreview()
{
    const int w = int(SliderH->value() * mm_);
    const int h = int(SliderV->value() * mm_);
    PT->setGeometry((PBTB->width() - w) / 2 - int(0.6 * mm_), (PBTB->height() - h) / 2 - int(0.6 * mm_), w, h);
    LabWidth->setText(QString::number(SliderH->value()));
    LabHeight->setText(QString::number(SliderV->value()));
}
