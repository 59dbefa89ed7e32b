#pragma once
#include "common/log_buffer.h"
#include "paint/log_chart.h"
#include "common/log_scales.h"

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>
#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class DataLogger;
class DataLogTab;

// The chart surface (objectName PP): paints the tab's chart into its whole
// rectangle, so a resize only re-maps the chart coordinates onto the new pixels.
class LogChartSurface : public QWidget {
    Q_OBJECT
public:
    explicit LogChartSurface(DataLogTab* tab, QWidget* parent);

signals:
    void pointerMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DataLogTab* tab_;
};

// The console's "Data Log" tab, a view of a DataLogger: the strip chart
// chartSurface with its twelve scale labels and eight scale combos, the
// sampling-interval list intervalBox with its "Apply" button
// applyIntervalButton, and the view buttons viewButtons[0] "Now" and
// viewButtons[1] "Log". It redraws from the logger's
// signals and hands the operator's choices to it; the chart scales are its
// own (they only shape the picture and its printout).
//
// The logger must outlive the tab. The console tells the tab whether it is
// shown and resets the scales at every identification.
class DataLogTab : public QWidget {
    Q_OBJECT
public:
    explicit DataLogTab(DataLogger& logger, QWidget* parent = nullptr);
    ~DataLogTab() override;

    DataLogger& logger() const { return logger_; }
    const LogScales& scales() const { return scales_; }
    bool tabShown() const { return tabShown_; }

    // --- entry points of the console ---
    // The chart scale reset after an identification (rated maxima when
    // identified, the fallback scales otherwise): combo texts, labels, the
    // coordinate system, the scale boxes enabled exactly when identified; redraws.
    void resetChartScales(bool identified, float ratedV, float ratedC);
    // Enables or disables the eight scale combos.
    void setScaleBoxesEnabled(bool enabled);
    // The console's tab control shows this tab (true) or another one; the
    // chart is redrawn, and it draws curves only while the tab is shown.
    void setTabShown(bool shown);
    // Selects the "Now" view (the readout light's click).
    void selectNow();

    // --- drawing ---
    // Clears chartSurface to the bare grid.
    void drawLogGrid();
    // Grid and curves of the selected view; updates the sampling text.
    void drawLogChart();
    // Paints the current chart (as chartSurface shows it) into any paint device.
    void paintChart(QPainter& painter, const QRectF& area);

    // --- handlers ---
    void applyIntervalClicked();
    // Asks before the interval changes (the live log is erased); sampling
    // goes on while the question is up.
    QCoro::Task<void> changeSamplingInterval();
    void viewClicked(int index);
    void voltageMaxChosen() { scaleChosen(ScaleCombo::VMax); }
    void voltageMinChosen() { scaleChosen(ScaleCombo::VMin); }
    void currentMaxChosen() { scaleChosen(ScaleCombo::CMax); }
    void currentMinChosen() { scaleChosen(ScaleCombo::CMin); }
    void powerMaxChosen() { scaleChosen(ScaleCombo::WMax); }
    void powerMinChosen() { scaleChosen(ScaleCombo::WMin); }
    void timeMinChosen() { scaleChosen(ScaleCombo::TMin); }
    void timeLengthChosen() { scaleChosen(ScaleCombo::TLen); }
    // A scale combo's list choice: correction, scales, labels, redraw.
    void scaleChosen(ScaleCombo which);
    // Key released in a scale combo; acts on Enter only.
    void scaleBoxKeyReleased(ScaleCombo which, int key);
    // A scale combo lost the focus.
    void scaleBoxLeft(ScaleCombo which);

    // --- controls (objectName = the control's name) ---
    QComboBox* scaleCombo(ScaleCombo which) const { return combos_[std::size_t(which)]; }
    // The chart's frame and drawing surface (the console watches the pointer over them).
    std::array<QWidget*, 2> chartWidgets() const;

signals:
    // A view was chosen: the description that belongs to it, for the console's
    // description box.
    void descriptionShown(const QString& description);
    // The pointer moved over the chart or its frame (the readout's hover reset).
    void pointerOverChart();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void layoutChart();
    void writeLabels();
    ScaleTexts comboTexts() const;
    void setComboTexts(const ScaleTexts& texts);
    void wireLogger();
    // The view buttons as the logger's view and loaded log say.
    void showLoggerView();
    // intervalBox on the logger's interval (when it was changed elsewhere).
    void showSamplingInterval();

    DataLogger& logger_;
    LogScales scales_;
    std::array<QComboBox*, ScaleComboCount> combos_{};
    bool tabShown_ = false;
    bool gridOnly_ = false;
    LogChartScratch scratch_;
    QWidget* chartFrame = nullptr;
    LogChartSurface* chartSurface = nullptr;
    std::array<QLabel*, 3> voltageScaleLabels{}, currentScaleLabels{}, powerScaleLabels{}, timeScaleLabels{};
    QGroupBox* frameSampling = nullptr; // "Data Log Sampling Time"
    QComboBox* intervalBox = nullptr;
    QPushButton* applyIntervalButton = nullptr;
    std::array<QRadioButton*, 2> viewButtons{};
};
