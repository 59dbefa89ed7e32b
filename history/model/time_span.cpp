#include "history/model/time_span.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr qint64 kMinuteMs = 60'000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;
constexpr size_t kHistoryLimit = 200;
} // namespace

TimeSpan PresetSpan(RangePreset preset, qint64 nowMs, TimeSpan recorded)
{
    switch (preset) {
    case RangePreset::Last15Minutes:
        return {nowMs - 15 * kMinuteMs, nowMs};
    case RangePreset::LastHour:
        return {nowMs - kHourMs, nowMs};
    case RangePreset::Last24Hours:
        return {nowMs - kDayMs, nowMs};
    case RangePreset::Last7Days:
        return {nowMs - 7 * kDayMs, nowMs};
    case RangePreset::WholeRecording:
        if (recorded.isEmpty())
            return {nowMs - kHourMs, nowMs};
        return recorded;
    }
    return {nowMs - kHourMs, nowMs};
}

TimeSpan ZoomedAbout(TimeSpan span, qint64 anchor, double factor)
{
    const double length = std::max<double>(double(span.length()) * factor, double(MinimumSpanMs));
    const double share = span.isEmpty() ? 0.5 : double(anchor - span.from) / double(span.length());
    const qint64 from = anchor - std::llround(length * share);
    return {from, from + std::llround(length)};
}

TimeSpan Panned(TimeSpan span, qint64 deltaMs)
{
    return {span.from + deltaMs, span.to + deltaMs};
}

TimeSpan EndingAt(TimeSpan span, qint64 end)
{
    return {end - span.length(), end};
}

void ZoomHistory::push(TimeSpan span)
{
    if (!spans_.empty()) {
        if (spans_[index_] == span)
            return;
        spans_.resize(index_ + 1);
    }
    spans_.push_back(span);
    if (spans_.size() > kHistoryLimit)
        spans_.erase(spans_.begin());
    index_ = spans_.size() - 1;
}

void ZoomHistory::replaceCurrent(TimeSpan span)
{
    if (spans_.empty())
        push(span);
    else
        spans_[index_] = span;
}

std::optional<TimeSpan> ZoomHistory::back()
{
    if (!canGoBack())
        return std::nullopt;
    return spans_[--index_];
}

std::optional<TimeSpan> ZoomHistory::forward()
{
    if (!canGoForward())
        return std::nullopt;
    return spans_[++index_];
}

std::optional<TimeSpan> ZoomHistory::current() const
{
    if (spans_.empty())
        return std::nullopt;
    return spans_[index_];
}

void ZoomHistory::clear()
{
    spans_.clear();
    index_ = 0;
}
