#pragma once
#include <QString>
#include <optional>

// A time argument of krn-record: ISO 8601 ("2026-12-25T08:00",
// "2026-12-25T08:00:00.250+01:00", "2026-12-25" for its local midnight;
// local time unless it names an offset or Z), "now", or a time relative to
// `nowMs` as a minus sign, a number and a unit s, m, h, d or w ("-2h",
// "-90m"). Milliseconds since the epoch; nothing when it reads as neither.
std::optional<qint64> ParseTimeArgument(const QString& text, qint64 nowMs);

// A time as ISO 8601 local time with milliseconds and the offset from UTC:
// "2026-12-25T13:04:05.120+01:00". Keeps the last offset it looked up, so a
// long run of times costs no time-zone look-up each.
class LocalTimeText {
public:
    QString format(qint64 timeMs);

private:
    qint64 validFrom_ = 1;
    qint64 validTo_ = 0; // empty range: nothing cached yet
    int offsetS_ = 0;
};
