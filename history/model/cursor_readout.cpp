#include "history/model/cursor_readout.h"

#include <QTextStream>

#include <cmath>

#include "record/time_text.h"

namespace {

QString fixed(double value)
{
    return QString::number(value, 'f', 3);
}

QString signedFixed(double value)
{
    return (value >= 0 ? QStringLiteral("+") : QString()) + fixed(value);
}

QString valueText(const std::optional<ValueAt>& v)
{
    if (!v)
        return QStringLiteral("no reading");
    if (!v->ok)
        return QStringLiteral("no reply");
    return QStringLiteral("%1 V  %2 A  %3 W")
        .arg(fixed(v->mv / 1e3), fixed(v->ma / 1e3), fixed(double(v->mv) * double(v->ma) / 1e6));
}

std::optional<ValueAt> lookup(const QHash<QString, ValueAt>& values, const QString& supply)
{
    const auto it = values.constFind(supply);
    if (it == values.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString DurationText(qint64 ms)
{
    const bool negative = ms < 0;
    qint64 rest = negative ? -ms : ms;
    const qint64 days = rest / 86'400'000;
    rest %= 86'400'000;
    const qint64 hours = rest / 3'600'000;
    rest %= 3'600'000;
    const qint64 minutes = rest / 60'000;
    rest %= 60'000;
    QString text;
    if (days)
        text += QStringLiteral("%1 d ").arg(days);
    if (days || hours)
        text += QStringLiteral("%1 h ").arg(hours, days ? 2 : 1, 10, QLatin1Char('0'));
    if (days || hours || minutes)
        text += QStringLiteral("%1 min ").arg(minutes, (days || hours) ? 2 : 1, 10, QLatin1Char('0'));
    text += QStringLiteral("%1 s").arg(QString::number(double(rest) / 1000.0, 'f', 3));
    return negative ? QLatin1Char('-') + text : text;
}

QString FormatReadout(const ReadoutContent& c)
{
    if (!c.cursorA && !c.cursorB)
        return QStringLiteral("Click the chart to place cursor A, right-click (or Shift+click) for cursor B.");
    LocalTimeText times;
    QString text;
    QTextStream out(&text);
    if (c.cursorA)
        out << "A  " << times.format(*c.cursorA) << "\n";
    if (c.cursorB)
        out << "B  " << times.format(*c.cursorB) << "\n";
    if (c.cursorA && c.cursorB)
        out << QString::fromUtf8("\u0394t ") << DurationText(*c.cursorB - *c.cursorA) << "\n";
    for (const QString& supply : c.supplies) {
        out << "\n" << supply << "\n";
        const std::optional<ValueAt> a = lookup(c.atA, supply);
        const std::optional<ValueAt> b = lookup(c.atB, supply);
        if (c.cursorA)
            out << "  at A: " << valueText(a) << "\n";
        if (c.cursorB)
            out << "  at B: " << valueText(b) << "\n";
        if (!c.cursorA || !c.cursorB)
            continue;
        if (a && a->ok && b && b->ok) {
            const double dv = (b->mv - a->mv) / 1e3;
            const double di = (b->ma - a->ma) / 1e3;
            const double dw = (double(b->mv) * double(b->ma) - double(a->mv) * double(a->ma)) / 1e6;
            out << QString::fromUtf8("  \u0394V ") << signedFixed(dv) << QString::fromUtf8(" V  \u0394I ")
                << signedFixed(di) << QString::fromUtf8(" A  \u0394W ") << signedFixed(dw) << " W\n";
        }
        const auto it = c.between.constFind(supply);
        if (it == c.between.constEnd())
            continue;
        const SpanStatistics& s = *it;
        if (s.n > 0) {
            out << "  V min " << fixed(s.mvMin / 1e3) << "  avg " << fixed(s.avgV()) << "  max " << fixed(s.mvMax / 1e3)
                << " V\n";
            out << "  I min " << fixed(s.maMin / 1e3) << "  avg " << fixed(s.avgA()) << "  max " << fixed(s.maMax / 1e3)
                << " A\n";
            out << "  W min " << fixed(s.uwMin / 1e6) << "  avg " << fixed(s.avgW()) << "  max " << fixed(s.uwMax / 1e6)
                << " W" << (s.powerFromTiers ? " (from tier averages)" : "") << "\n";
            out << "  charge " << fixed(s.ampHours()) << " Ah  energy " << fixed(s.wattHours()) << " Wh\n";
            out << "  (" << s.n << " readings, one per " << DurationText(s.periodMs) << ")\n";
        } else {
            out << "  no reading with a reply between the cursors\n";
        }
        if (s.missed > 0)
            out << "  gap: " << s.missed << " readings without reply\n       (" << DurationText(s.gapMs())
                << ") left out\n";
        else
            out << "  gap: none\n";
    }
    out.flush();
    return text;
}
