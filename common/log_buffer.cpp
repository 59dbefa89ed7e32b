#include "common/log_buffer.h"

#include "common/number_format.h"

#include <algorithm>

LogBuffer::LogBuffer()
{
    samples_.fill(LogSample{});
}

void LogBuffer::shift()
{
    std::copy_backward(samples_.begin(), samples_.end() - 1, samples_.end());
}

void LogBuffer::markEnd(int i)
{
    samples_[static_cast<std::size_t>(i)] = LogSample{LogEndMarker, LogEndMarker};
}

int LogBuffer::dataCount() const
{
    for (int i = 0; i < LogCapacity; ++i)
        if (samples_[static_cast<std::size_t>(i)].isEnd())
            return i;
    return LogCapacity;
}

QString LogViewCaption(LogView view)
{
    switch (view) {
    case LogView::Now: return QStringLiteral("Now");
    case LogView::Log: return QStringLiteral("Log");
    case LogView::None: break;
    }
    return QString();
}

QString LogViewSamplingPrefix(LogView view)
{
    switch (view) {
    case LogView::Now: return QStringLiteral("Now Sampling : ");
    case LogView::Log: return QStringLiteral("Log Sampling : ");
    case LogView::None: break;
    }
    return QString();
}

QString SamplingStatusText(LogView view, float interval)
{
    return LogViewSamplingPrefix(view) + ShortestText(interval) + QStringLiteral("S");
}

const LogBuffer* DataLogData::log(LogView view) const
{
    switch (view) {
    case LogView::Now: return &LiveLog;
    case LogView::Log: return &LoadedLog;
    case LogView::None: break;
    }
    return nullptr;
}

float DataLogData::interval(LogView view) const
{
    return view == LogView::Log ? LoadedInterval : SamplingInterval;
}

QString DataLogData::description(LogView view) const
{
    switch (view) {
    case LogView::Now: return LiveLogDescription;
    case LogView::Log: return LoadedLogDescription;
    case LogView::None: break;
    }
    return QString();
}
