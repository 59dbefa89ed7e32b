#pragma once
#include <QtGlobal>

#include <optional>
#include <vector>

// A stretch of time in milliseconds since the epoch, `from` included and
// `to` excluded.
struct TimeSpan {
    qint64 from = 0;
    qint64 to = 0;
    qint64 length() const { return to - from; }
    bool isEmpty() const { return to <= from; }
    bool contains(qint64 t) const { return t >= from && t < to; }
    bool operator==(const TimeSpan&) const = default;
};

// The shortest span the view zooms to: ten milliseconds.
constexpr qint64 MinimumSpanMs = 10;

enum class RangePreset { Last15Minutes, LastHour, Last24Hours, Last7Days, WholeRecording };

// The span a preset stands for at `nowMs`; the whole recording is `recorded`
// (empty when nothing is recorded: then the last hour).
TimeSpan PresetSpan(RangePreset preset, qint64 nowMs, TimeSpan recorded);

// The span scaled by `factor` (below 1 zooms in) about `anchor`, which keeps
// its place on the screen; never shorter than MinimumSpanMs.
TimeSpan ZoomedAbout(TimeSpan span, qint64 anchor, double factor);
TimeSpan Panned(TimeSpan span, qint64 deltaMs);
// The span moved so that it ends at `end`, its length kept.
TimeSpan EndingAt(TimeSpan span, qint64 end);

// The views the operator went through, for back and forward.
class ZoomHistory {
public:
    // A new view: what was ahead of the current one is forgotten.
    void push(TimeSpan span);
    // Replaces the current view without a new step (follow live moves it).
    void replaceCurrent(TimeSpan span);
    bool canGoBack() const { return index_ > 0; }
    bool canGoForward() const { return index_ + 1 < spans_.size(); }
    std::optional<TimeSpan> back();
    std::optional<TimeSpan> forward();
    std::optional<TimeSpan> current() const;
    void clear();

private:
    std::vector<TimeSpan> spans_;
    size_t index_ = 0;
};
