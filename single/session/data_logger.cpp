#include "single/session/data_logger.h"

#include "common/parse_unit_value.h"
#include "single/session/supply_session.h"

DataLogger::DataLogger(std::shared_ptr<SupplySession> session, QObject* parent)
    : QObject(parent)
    , session_(std::move(session))
    , TimerPVC(this)
{
    setObjectName(QStringLiteral("DataLogger"));
    TimerPVC.setObjectName(QStringLiteral("TimerPVC"));
    TimerPVC.setTimerType(Qt::PreciseTimer);
    TimerPVC.setInterval(InitialSamplingPeriodMs);
    connect(&TimerPVC, &QTimer::timeout, this, &DataLogger::TimerPVC_Timer);
    data_.SamplingInterval = ParseUnitValue(SamplingIntervalEntries().at(DefaultSamplingEntry));
    samplingText_ = SamplingStatusText(LogView::Now, data_.SamplingInterval);
}

void DataLogger::setClock(SecondsClock clock)
{
    clock_ = clock ? std::move(clock) : SecondsClock(MonotonicSeconds);
}

// ---------------------------------------------------------------- sampling

void DataLogger::cutLiveLog()
{
    data_.LiveLog.markEnd(0);
    reportNewestSample();
    emit liveLogCleared();
}

void DataLogger::reportNewestSample()
{
    session_->setNewestSampleMissing(data_.LiveLog[0].voltage < 0);
}

void DataLogger::markNewestNotRead()
{
    cutLiveLog();
}

void DataLogger::restartSampling()
{
    cutLiveLog();
    if (!TimerPVC.isActive())
        TimerPVC.start();
    schedule_.restart(clock_());
}

void DataLogger::stopSampling()
{
    TimerPVC.stop();
}

void DataLogger::TimerPVC_Timer()
{
    if (!session_->Connected())
        return;
    data_.LiveLog.shift();
    data_.LiveLog[0] = SampleOfReadout(session_->readout());
    reportNewestSample();
    if (view_ == LogView::Now)
        refreshSamplingText();
    emit sampled();
    TimerPVC.setInterval(schedule_.nextPeriodMs(clock_(), data_.SamplingInterval));
}

void DataLogger::changeSamplingInterval(float intervalSeconds)
{
    data_.LiveLog.markEnd(0);
    reportNewestSample();
    schedule_.restart(clock_());
    data_.SamplingInterval = intervalSeconds;
    // The "Now" text whichever view is shown: it names the new interval.
    setSamplingText(SamplingStatusText(LogView::Now, intervalSeconds));
    TimerPVC.setInterval(SamplingPeriodMs(intervalSeconds));
    emit liveLogCleared();
    emit samplingIntervalChanged(intervalSeconds);
}

// ---------------------------------------------------------------- views

void DataLogger::selectView(LogView view)
{
    if (view == view_)
        return;
    view_ = view;
    refreshSamplingText();
    emit viewChanged(view_);
}

void DataLogger::showLoadedLog()
{
    loadedLogAvailable_ = true;
    view_ = LogView::Log;
    refreshSamplingText();
    emit viewChanged(view_);
}

void DataLogger::refreshSamplingText()
{
    if (view_ != LogView::None)
        setSamplingText(SamplingStatusText(view_, data_.interval(view_)));
}

void DataLogger::setSamplingText(const QString& text)
{
    if (text == samplingText_)
        return;
    samplingText_ = text;
    emit samplingTextChanged(text);
}
