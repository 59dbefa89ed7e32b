#pragma once
#include <QLabel>
#include <QWidget>
#include <array>

#include "ui/clickable_surface.h"
#include "multi/thumbnail_chart.h"

class DigitPanel;
struct SupplySlot;

// What a thumbnail shows (ViewMode).
enum class ThumbnailView { Digits = 0, Log = 1, DigitsAndLog = 2 };

// The log picture of a thumbnail (objectName TP(i)), and the large chart TPS: the
// slot's samples as voltage, current and power curves.
class LogPicture : public ClickableSurface {
    Q_OBJECT
public:
    explicit LogPicture(QWidget* parent = nullptr);
    // Redraws from the slot (kept only for the next paint).
    void setSlot(const SupplySlot* slot, int periodSeconds, int slotNumber, bool watermark);
    // Ten-by-ten grid instead of the two centre lines (the large chart).
    // Draws the grid and smooth lines (the large chart).
    void setGrid(bool grid) { grid_ = grid; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SupplySlot* slot_ = nullptr;
    int period_ = 1;
    int number_ = 0;
    bool watermark_ = false;
    bool grid_ = false;
    ThumbnailPolylines polylines_;
};

// One supply's thumbnail TS(i): the digit panel digitPanel (TD(i)), the log
// picture logPicture (TP(i)) and its scale labels voltageScaleLabels,
// currentScaleLabels, powerScaleLabels and timeScaleLabels (LabV, LabC, LabW,
// LabT(3i .. 3i+2)). Sizes are in
// millimetres converted with the screen's resolution.
class SupplyThumbnail : public QWidget {
    Q_OBJECT
public:
    SupplyThumbnail(int index, QWidget* parent = nullptr);

    int index() const { return index_; }
    // The digit panel TD(i) and the log picture TP(i).
    DigitPanel* digitPanel() const { return digitPanel_; }
    LogPicture* logPicture() const { return logPicture_; }

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // How its supply answers (SlotHealth): a late or silent supply gets an
    // amber or red border around the frame, in every view, and its digits
    // take the same colour; `tip` says what was counted.
    void setHealth(int health, const QString& tip);
    int health() const { return health_; }
    // Sizes and places the pieces for a view: width and height of the log
    // picture in millimetres.
    void layoutFor(ThumbnailView view, double widthMm, double heightMm);
    // The nine scale labels from the slot's scale fields.
    void writeScaleLabels(const SupplySlot& slot);

signals:
    void clicked(int index);
    void doubleClicked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int index_;
    bool selected_ = false;
    int health_ = 0;
    DigitPanel* digitPanel_ = nullptr;
    LogPicture* logPicture_ = nullptr;
    std::array<QLabel*, 3> voltageScaleLabels_{}, currentScaleLabels_{}, powerScaleLabels_{}, timeScaleLabels_{};
};

// Millimetres to pixels on this widget's screen.
double PixelsPerMm(const QWidget* widget);
