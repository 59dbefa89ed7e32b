#pragma once
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;

// The thumbnail-size set-up panel PBT: the preview box PBTB with the
// preview rectangle PT, the sliders SliderH (width) and SliderV (height) in
// millimetres, "Scale 4:3" (Check1), the value labels and OK / Cancel.
class ThumbnailSetupPanel : public QWidget {
    Q_OBJECT
public:
    explicit ThumbnailSetupPanel(QWidget* parent = nullptr);

    // Opens the set-up over a view area of `viewMm` (millimetres) with the
    // current sizes and the "Scale43" choice.
    void open(QSizeF viewMm, int widthMm, int heightMm, bool scale43);

signals:
    void accepted(int widthMm, int heightMm, bool scale43);
    void cancelled();

private:
    void sliderMoved(bool width, int value);
    void showPreview();
    double mm_ = 1;
    bool adjusting_ = false;
    QFrame* PBTB = nullptr;
    QFrame* PT = nullptr;
    QSlider* SliderH = nullptr;
    QSlider* SliderV = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* LabWidth = nullptr;
    QLabel* LabHeight = nullptr;
    QPushButton* CmdOK = nullptr;
    QPushButton* CmdCancel = nullptr;
};
