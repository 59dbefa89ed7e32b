#pragma once
#include "common/log_buffer.h"
#include "common/log_chart.h"
#include "common/log_scales.h"
#include "single/log/sampling_schedule.h"

#include <QString>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class DataLogTab;

// What the sampling tick reads from the console: the last readout texts and
// whether a supply is identified. Unset callbacks read as empty / false.
struct LogReadoutSource {
    std::function<QString()> voltageText; // LastVoltageText, "0.00" volts
    std::function<QString()> currentText; // LastCurrentText, "0.000" amperes
    std::function<bool()> connected;      // Connected
};

// The chart surface PP: paints the tab's chart into its whole rectangle, so
// a resize only re-maps the chart coordinates onto the new pixels.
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

// The content of the console's "Data Log" tab: live sampling into the live
// log, the strip chart PP with its twelve scale labels and eight scale
// combos, the sampling-interval list CboAS with its "Apply" button Command4,
// and the view buttons Option2(0) "Now" and Option2(1) "Log".
//
// The console feeds it a readout source, tells it whether its tab is shown,
// and calls the entry points below at every identification. The sampling
// text for the status bar's sixth panel comes out through samplingTextChanged.
class DataLogTab : public QWidget {
    Q_OBJECT
public:
    explicit DataLogTab(QWidget* parent = nullptr);
    ~DataLogTab() override;

    // --- set-up by the console (and by tests) ---
    void setReadoutSource(LogReadoutSource source);
    // The clock of the sampling schedule, in seconds (monotonic by default).
    void setClock(SecondsClock clock);

    // --- state ---
    DataLogData& data() { return data_; }
    const DataLogData& data() const { return data_; }
    const LogScales& scales() const { return scales_; }
    const SamplingSchedule& schedule() const { return schedule_; }
    LogView view() const;
    bool tabShown() const { return tabShown_; }
    // The sampling timer TimerPVC (its interval is the next period).
    QTimer* samplingTimer() const { return TimerPVC; }
    // The current text for the status bar's sixth panel.
    QString samplingText() const { return samplingText_; }

    // --- entry points of the console ---
    // Marks the newest live sample as the end of the data (nothing older shows).
    void markNewestNotRead();
    // Restarts live sampling from now: end marker at index 0, schedule
    // restarted, TimerPVC enabled (a running timer keeps its period).
    void restartSampling();
    // Disables TimerPVC (disconnect, console closing); the log is kept.
    void stopSampling();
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
    // After a log was read from a file into data().LoadedLog: enables and
    // selects the "Log" view and redraws.
    void showLoadedLog();
    // Sets the sampling text and announces it when it changed.
    void setSamplingText(const QString& text);

    // --- drawing ---
    // Clears PP to the bare grid.
    void DrawLogGrid();
    // Grid and curves of the selected view; updates the sampling text.
    void DrawLogChart();
    // Paints the current chart (as PP shows it) into any paint device.
    void paintChart(QPainter& painter, const QRectF& area);

    // --- handlers ---
    void TimerPVC_Timer();
    void Command4_Click();
    // Asks before the interval changes (the live log is erased); sampling
    // goes on while the question is up.
    QCoro::Task<void> changeSamplingInterval();
    void Option2_Click(int index);
    void CmbVMax_Click() { CmbScale_Click(ScaleCombo::VMax); }
    void CmbVMin_Click() { CmbScale_Click(ScaleCombo::VMin); }
    void CmbCMax_Click() { CmbScale_Click(ScaleCombo::CMax); }
    void CmbCMin_Click() { CmbScale_Click(ScaleCombo::CMin); }
    void CmbWMax_Click() { CmbScale_Click(ScaleCombo::WMax); }
    void CmbWMin_Click() { CmbScale_Click(ScaleCombo::WMin); }
    void CmbTMin_Click() { CmbScale_Click(ScaleCombo::TMin); }
    void CmbTLen_Click() { CmbScale_Click(ScaleCombo::TLen); }
    // A scale combo's list choice: correction, scales, labels, redraw.
    void CmbScale_Click(ScaleCombo which);
    // Key released in a scale combo; acts on Enter only.
    void CmbScale_KeyUp(ScaleCombo which, int key);
    // A scale combo lost the focus.
    void CmbScale_LostFocus(ScaleCombo which);

    // --- controls (objectName = the control's name) ---
    QComboBox* scaleCombo(ScaleCombo which) const { return combos_[std::size_t(which)]; }
    QWidget* Picture1 = nullptr;
    LogChartSurface* PP = nullptr;
    std::array<QLabel*, 3> PLabV{}, PLabC{}, PLabW{}, PLabT{};
    QGroupBox* frameSampling = nullptr; // "Data Log Sampling Time"
    QComboBox* CboAS = nullptr;
    QPushButton* Command4 = nullptr;
    std::array<QRadioButton*, 2> Option2{};
    QTimer* TimerPVC = nullptr;

signals:
    void samplingTextChanged(const QString& text);
    // A view was chosen: the description that belongs to it, for the console's
    // description box.
    void descriptionShown(const QString& description);
    // The pointer moved over the chart or its frame (the readout's hover reset).
    void pointerOverChart();
    // The sampling interval was changed by "Apply" (the live log was erased).
    void samplingIntervalChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void layoutChart();
    void writeLabels();
    ScaleTexts comboTexts() const;
    void setComboTexts(const ScaleTexts& texts);

    DataLogData data_;
    LogScales scales_;
    SamplingSchedule schedule_;
    LogReadoutSource source_;
    SecondsClock clock_ = MonotonicSeconds;
    std::array<QComboBox*, ScaleComboCount> combos_{};
    bool tabShown_ = false;
    bool gridOnly_ = false;
    QString samplingText_;
    LogChartScratch scratch_;
};
