#include "history/model/event_marks.h"

#include <QHash>
#include <QSet>

#include "record/time_text.h"

namespace {
constexpr qint64 kGapLookBackMs = 24LL * 3600 * 1000;
}

MarkKind KindOfEvent(const QString& name)
{
    if (name == QLatin1String("output"))
        return MarkKind::Output;
    if (name == QLatin1String("setpoint") || name == QLatin1String("preset") || name == QLatin1String("limits") ||
        name == QLatin1String("range"))
        return MarkKind::Setpoint;
    if (name.startsWith(QLatin1String("step")) || name.startsWith(QLatin1String("waveform_")))
        return MarkKind::Step;
    if (name.startsWith(QLatin1String("program_")))
        return MarkKind::Program;
    if (name.startsWith(QLatin1String("alarm")))
        return MarkKind::Alarm;
    if (name == QLatin1String("link_lost"))
        return MarkKind::LinkLost;
    if (name == QLatin1String("link_found"))
        return MarkKind::LinkFound;
    return MarkKind::Other;
}

QString MarkKindText(MarkKind kind)
{
    switch (kind) {
    case MarkKind::Output:
        return QStringLiteral("output");
    case MarkKind::Setpoint:
        return QStringLiteral("setpoint");
    case MarkKind::Step:
        return QStringLiteral("step");
    case MarkKind::Program:
        return QStringLiteral("program");
    case MarkKind::Alarm:
        return QStringLiteral("alarm");
    case MarkKind::LinkLost:
        return QStringLiteral("link lost");
    case MarkKind::LinkFound:
        return QStringLiteral("link found");
    case MarkKind::Other:
        break;
    }
    return QStringLiteral("event");
}

BlockNeeds MarksFromBlocks(BlockCache& cache, const QStringList& supplies, TimeSpan span, EventMarks& out)
{
    out = EventMarks{};
    BlockNeeds needs;
    if (span.isEmpty() || span.length() > MarksUpToMs)
        return needs;
    QSet<QString> wanted;
    for (const QString& s : supplies)
        wanted.insert(CanonicalSupplyName(s));
    QHash<QString, qint64> lostSince;
    ForEachEvent(cache, span.from - kGapLookBackMs, span.to, needs, [&](const DayFileSet::Event& e) {
        if (!e.supply.isEmpty() && !wanted.contains(e.supply))
            return;
        const MarkKind kind = KindOfEvent(e.name);
        if (kind == MarkKind::LinkLost && !lostSince.contains(e.supply)) {
            lostSince.insert(e.supply, e.time);
        } else if (kind == MarkKind::LinkFound) {
            const auto it = lostSince.find(e.supply);
            if (it != lostSince.end()) {
                if (e.time > span.from)
                    out.gaps.push_back({e.supply, {std::max(*it, span.from), e.time}});
                lostSince.erase(it);
            }
        }
        if (e.time >= span.from)
            out.marks.push_back({e.time, e.supply, e.name, e.detail, kind});
    });
    for (auto it = lostSince.constBegin(); it != lostSince.constEnd(); ++it)
        out.gaps.push_back({it.key(), {std::max(it.value(), span.from), span.to}});
    return needs;
}

QString MarkDetailText(const EventMark& mark)
{
    LocalTimeText times;
    QString text = times.format(mark.time) + QLatin1Char(' ');
    text += mark.supply.isEmpty() ? QStringLiteral("bench") : mark.supply;
    text += QStringLiteral(": ") + mark.name;
    if (!mark.detail.isEmpty())
        text += QLatin1Char(' ') + mark.detail;
    return text;
}
