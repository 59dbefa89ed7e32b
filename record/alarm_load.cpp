#include "record/alarm_load.h"

#include <QHash>

#include <algorithm>

#include "record/record_reader.h"
#include "record/time_text.h"

namespace {

// "rule=over-v kind=..." -> "over-v".
QString RuleOf(const QString& detail)
{
    for (const QString& part : detail.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (part.startsWith(QLatin1String("rule=")))
            return part.mid(5);
    return QString();
}

QList<QPair<QString, int>> TopTen(const QHash<QString, int>& counts)
{
    QList<QPair<QString, int>> out;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        out.append({it.key(), it.value()});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (out.size() > 10)
        out.resize(10);
    return out;
}

qint64 PeriodStart(qint64 ms)
{
    return ms - ((ms % AlarmLoad::PeriodMs) + AlarmLoad::PeriodMs) % AlarmLoad::PeriodMs;
}

} // namespace

StoreResult ReadAlarmLoad(const RecordReader& reader, qint64 from, qint64 to, bool openFrom, bool openTo,
                          AlarmLoad* load)
{
    *load = AlarmLoad{};
    QList<qint64> raises;
    QHash<QString, int> rules;
    QHash<QString, int> supplies;
    // Per supply and rule: the raise not yet acknowledged.
    QHash<QString, qint64> open;
    double ackSum = 0;
    const StoreResult r = reader.events({}, from, to, [&](const RecordedEvent& e) {
        const bool raise = e.name == QLatin1String("alarm_active");
        const bool ack = e.name == QLatin1String("alarm_acknowledged");
        const bool end = e.name == QLatin1String("alarm_cleared");
        if (!raise && !ack && !end)
            return true;
        const QString rule = RuleOf(e.detail);
        const QString key = e.supply + QLatin1Char(' ') + rule;
        if (raise) {
            raises.append(e.time);
            ++rules[rule];
            ++supplies[e.supply];
            open.insert(key, e.time);
        } else if (auto it = open.find(key); it != open.end()) {
            if (ack) {
                ackSum += double(e.time - it.value()) / 1000.0;
                ++load->acknowledged;
            }
            open.erase(it);
        }
        return true;
    });
    if (!r)
        return r;
    load->raised = int(raises.size());
    load->meanAckSeconds = load->acknowledged > 0 ? ackSum / load->acknowledged : 0;
    load->topRules = TopTen(rules);
    load->topSupplies = TopTen(supplies);
    if (raises.isEmpty() && (openFrom || openTo))
        return r;
    const qint64 first = PeriodStart(openFrom ? raises.front() : from);
    const qint64 last = PeriodStart(openTo ? raises.back() : to);
    load->firstPeriodMs = first;
    load->perPeriod = QList<int>(int((last - first) / AlarmLoad::PeriodMs) + 1, 0);
    for (qint64 t : raises)
        ++load->perPeriod[int((PeriodStart(t) - first) / AlarmLoad::PeriodMs)];
    for (int n : load->perPeriod)
        load->floodPeriods += n > AlarmLoad::FloodAbove ? 1 : 0;
    return r;
}

QStringList AlarmLoad::lines() const
{
    LocalTimeText times;
    QStringList out;
    const int periods = int(perPeriod.size());
    out << QStringLiteral("alarms raised: %1").arg(raised);
    if (periods == 0)
        return out;
    const qint64 endMs = firstPeriodMs + qint64(periods) * PeriodMs;
    out << QStringLiteral("period: %1 to %2 (%3 periods of 10 minutes)")
               .arg(times.format(firstPeriodMs), times.format(endMs))
               .arg(periods);
    const auto peak = std::max_element(perPeriod.begin(), perPeriod.end());
    out << QStringLiteral("alarms per 10 minutes: mean %1, peak %2 at %3")
               .arg(QString::number(double(raised) / periods, 'f', 2))
               .arg(*peak)
               .arg(times.format(firstPeriodMs + qint64(peak - perPeriod.begin()) * PeriodMs));
    out << QStringLiteral("time in flood (more than %1 in 10 minutes): %2 min of %3 min (%4 %)")
               .arg(FloodAbove)
               .arg(qint64(floodPeriods) * 10)
               .arg(qint64(periods) * 10)
               .arg(QString::number(100.0 * floodPeriods / periods, 'f', 1));
    out << (acknowledged > 0 ? QStringLiteral("mean time to acknowledge: %1 s (%2 of %3 acknowledged)")
                                   .arg(QString::number(meanAckSeconds, 'f', 1))
                                   .arg(acknowledged)
                                   .arg(raised)
                             : QStringLiteral("mean time to acknowledge: none acknowledged"));
    out << QStringLiteral("most frequent rules:");
    for (const auto& [name, n] : topRules)
        out << QStringLiteral("  %1  %2").arg(n, 6).arg(name);
    out << QStringLiteral("most frequent supplies:");
    for (const auto& [name, n] : topSupplies)
        out << QStringLiteral("  %1  %2").arg(n, 6).arg(name.isEmpty() ? QStringLiteral("(bench)") : name);
    out << QStringLiteral("alarms per 10 minutes (periods with any):");
    for (int k = 0; k < periods; ++k)
        if (perPeriod[k] > 0)
            out << QStringLiteral("  %1  %2%3")
                       .arg(times.format(firstPeriodMs + qint64(k) * PeriodMs))
                       .arg(perPeriod[k], 6)
                       .arg(perPeriod[k] > FloodAbove ? QStringLiteral("  flood") : QString());
    return out;
}
