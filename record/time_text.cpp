#include "record/time_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdio>

std::optional<qint64> ParseTimeArgument(const QString& text, qint64 nowMs)
{
    const QString t = text.trimmed();
    if (t == QLatin1String("now"))
        return nowMs;
    static const QRegularExpression relative(QStringLiteral("^-(\\d+(?:\\.\\d+)?)\\s*([smhdw])$"));
    if (const QRegularExpressionMatch m = relative.match(t); m.hasMatch()) {
        const double amount = m.captured(1).toDouble();
        const QChar unit = m.captured(2).at(0);
        const double seconds = unit == u's' ? 1 : unit == u'm' ? 60 : unit == u'h' ? 3600 : unit == u'd' ? 86400 : 604800;
        const double ms = amount * seconds * 1000;
        // Beyond ten thousand years back is no time a recording holds (and
        // would not fit the count of milliseconds).
        if (!(ms <= 1e4 * 365.25 * 86400 * 1000))
            return std::nullopt;
        return nowMs - qint64(ms);
    }
    static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (dateOnly.match(t).hasMatch()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return d.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        return std::nullopt;
    return dt.toMSecsSinceEpoch();
}

QString LocalTimeText::format(qint64 timeMs)
{
    if (timeMs < validFrom_ || timeMs >= validTo_) {
        // Offsets change on quarter hours at the most: one look-up serves
        // the quarter hour around the time.
        constexpr qint64 quarter = 15 * 60 * 1000;
        validFrom_ = timeMs - ((timeMs % quarter) + quarter) % quarter;
        validTo_ = validFrom_ + quarter;
        // ISO 8601 offsets are whole minutes; an old local mean time with
        // seconds is written at its whole minutes, so text and offset still
        // name the very millisecond.
        offsetS_ = QDateTime::fromMSecsSinceEpoch(timeMs, Qt::LocalTime).offsetFromUtc() / 60 * 60;
    }
    const qint64 local = timeMs + qint64(offsetS_) * 1000;
    qint64 days = local / 86400000;
    qint64 msOfDay = local % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    // Civil date of a day count (days since 1970-01-01).
    const qint64 z = days + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    const int offsetMin = offsetS_ / 60;
    const int absOffset = offsetMin < 0 ? -offsetMin : offsetMin;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld%c%02d:%02d", (long long)year,
                  (long long)month, (long long)day, (long long)(msOfDay / 3600000), (long long)(msOfDay / 60000 % 60),
                  (long long)(msOfDay / 1000 % 60), (long long)(msOfDay % 1000), offsetMin < 0 ? '-' : '+',
                  absOffset / 60, absOffset % 60);
    return QString::fromLatin1(buffer);
}
