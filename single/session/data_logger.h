#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

#include "common/log_buffer.h"
#include "single/session/sampling_schedule.h"

class SupplySession;

// The console's data log without widgets: the sampling timer TimerPVC and
// its schedule, the live log and the log read from a file (DataLogData), the
// sampling interval, the view whose log is shown, saved and printed, and the
// sampling text of the status bar.
//
// Each tick copies the session's last readout texts into the live log while
// a supply is identified, and tells the session whether the newest sample
// holds a reading. It runs with or without a window: a window redraws from
// the signals and forwards the operator's choices as calls.
class DataLogger : public QObject {
    Q_OBJECT
public:
    explicit DataLogger(std::shared_ptr<SupplySession> session, QObject* parent = nullptr);

    // The clock of the sampling schedule, in seconds (monotonic by default;
    // a null clock restores it).
    void setClock(SecondsClock clock);

    // --- state ---
    DataLogData& data() { return data_; }
    const DataLogData& data() const { return data_; }
    const SamplingSchedule& schedule() const { return schedule_; }
    float samplingInterval() const { return data_.SamplingInterval; }
    // The sampling timer TimerPVC (its interval is the next period).
    QTimer* samplingTimer() { return &TimerPVC; }
    const QTimer* samplingTimer() const { return &TimerPVC; }
    // The view whose log is shown: "Now" (the live log) until a log file is
    // read, then whichever the operator chooses.
    LogView view() const { return view_; }
    // A log was read from a file: the "Log" view may be chosen.
    bool loadedLogAvailable() const { return loadedLogAvailable_; }
    // The text for the status bar's sixth panel.
    QString samplingText() const { return samplingText_; }

    // --- sampling ---
    // Marks the newest live sample as the end of the data (nothing older shows).
    void markNewestNotRead();
    // Restarts live sampling from now: end marker at index 0, schedule
    // restarted, TimerPVC enabled (a running timer keeps its period).
    void restartSampling();
    // Disables TimerPVC (disconnect, console closing); the log is kept.
    void stopSampling();
    // One sampling tick: nothing unless a supply is identified; otherwise
    // the readout becomes the newest sample and the next period is set.
    void TimerPVC_Timer();
    // A new sampling interval, decided by the caller (the operator was asked
    // before, as the live log is erased): end marker at index 0, schedule
    // restarted, the "Now" sampling text and the new timer period.
    void changeSamplingInterval(float intervalSeconds);

    // --- views ---
    // Shows the live log (Now) or the loaded one (Log).
    void selectView(LogView view);
    // After a log was read into data().LoadedLog: the "Log" view becomes
    // available and is selected.
    void showLoadedLog();
    // Sets the sampling text of the view shown (after a redraw, a new view
    // or a loaded log); nothing when no view is selected.
    void refreshSamplingText();

signals:
    // A new sample is at index 0 of the live log.
    void sampled();
    // The live log was cut at index 0 (a new recording or a new interval).
    void liveLogCleared();
    // The sampling interval was changed (the live log was erased).
    void samplingIntervalChanged(float intervalSeconds);
    void samplingTextChanged(const QString& text);
    // Another view was selected, or the loaded log became available.
    void viewChanged(LogView view);

private:
    void setSamplingText(const QString& text);
    void cutLiveLog();
    void reportNewestSample();

    std::shared_ptr<SupplySession> session_;
    QTimer TimerPVC;
    DataLogData data_;
    SamplingSchedule schedule_;
    SecondsClock clock_ = MonotonicSeconds;
    LogView view_ = LogView::Now;
    bool loadedLogAvailable_ = false;
    QString samplingText_;
};
