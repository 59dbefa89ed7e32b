#pragma once
#include "ui/clickable_surface.h"
#include "single/switch_pictures.h"

#include <QWidget>
#include <functional>

class QLabel;

// The output switch picture "ImageOnOff": shows one picture of the switch
// image list (5..8) with the tooltip of the output state; a left click emits
// clicked(); the pointer entering it emits entered().
class SwitchPicture : public ClickableSurface {
    Q_OBJECT
public:
    explicit SwitchPicture(const SwitchImageList* images, QWidget* parent = nullptr);

    int pictureIndex() const { return index_; }
    void setPictureIndex(int index);

    QSize sizeHint() const override { return SwitchImageList::PictureSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void entered();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;

private:
    const SwitchImageList* images_;
    int index_ = SwitchImageList::kOff;
};

// The output switch with its label "LcdOutput" ("OUTPUT").
//
// The console shows the session's output state after identification
// (showOutputOn) and after every successful "SOUT" (showOutputSwitched), raises
// its output-toggle request from clicked(), and gives the "may highlight"
// test (false while the step program runs). Pointing at the picture or the label highlights the switch when that
// test allows it; the console unhighlights it from its other pointer handlers,
// and leaving the switch unhighlights it as well.
class OutputSwitch : public QWidget {
    Q_OBJECT
public:
    explicit OutputSwitch(QWidget* parent = nullptr);

    // Shows the output state, keeping the highlight: on is picture 5 (7 when
    // highlighted), off picture 6 (8 when highlighted). Tooltip "Click to Output
    // Off" while on, "Click to Output On" while off.
    void showOutputOn(bool on);
    // As showOutputOn after the output was switched: the label takes the
    // picture's tooltip as well.
    void showOutputSwitched(bool on);
    bool showsOutputOn() const;
    bool isHighlighted() const;

    // Label dark red (128, 0, 0); picture 5 -> 7, 6 -> 8.
    void highlight();
    // Label black; picture 7 -> 5, 8 -> 6.
    void unhighlight();

    // The test asked before a hover highlight; none set means always allowed.
    void setMayHighlight(std::function<bool()> mayHighlight);

    SwitchPicture* picture() const { return picture_; }
    QLabel* label() const { return label_; }
    const SwitchImageList& images() const { return images_; }

signals:
    // The picture was clicked (the console decides whether to toggle).
    void clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void hovered();
    void setLabelColour(const QColor& colour);

    SwitchImageList images_;
    SwitchPicture* picture_ = nullptr;
    QLabel* label_ = nullptr;
    std::function<bool()> mayHighlight_;
};
