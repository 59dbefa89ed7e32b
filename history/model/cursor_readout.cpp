#include "history/model/cursor_readout.h"

#include <QTextStream>

#include <cmath>
#include <vector>

#include "record/record_schema.h"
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

// Charge and energy below one unit in its thousandths, so a short span
// does not read 0.000.
QString amountText(double value, const char* unit)
{
    if (std::abs(value) < 1)
        return fixed(value * 1e3) + QStringLiteral(" m") + QLatin1String(unit);
    return fixed(value) + QLatin1Char(' ') + QLatin1String(unit);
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
    if (c.reading) {
        LocalTimeText times;
        QString text;
        if (c.cursorA)
            text += QStringLiteral("A  ") + times.format(*c.cursorA) + QLatin1Char('\n');
        if (c.cursorB)
            text += QStringLiteral("B  ") + times.format(*c.cursorB) + QLatin1Char('\n');
        return text + QStringLiteral("\nReading the recording ...");
    }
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
            const char* fromTiers = s.powerFromTiers ? " (from tier averages)" : "";
            out << "  W min " << fixed(s.uwMin / 1e6) << "  avg " << fixed(s.avgW()) << "  max " << fixed(s.uwMax / 1e6)
                << " W" << fromTiers << "\n";
            out << "  charge " << amountText(s.ampHours(), "Ah") << "  energy " << amountText(s.wattHours(), "Wh")
                << fromTiers << "\n";
            out << "  (" << s.n << " readings, one per " << DurationText(s.periodMs) << ")\n";
        } else {
            out << "  no reading with a reply between the cursors\n";
        }
        if (s.missed > 0)
            out << "  gap: " << s.missed << " readings without reply\n       (" << (s.gapFromTiers ? "about " : "")
                << DurationText(s.gapMs) << ") left out\n";
        else
            out << "  gap: none\n";
    }
    out.flush();
    return text;
}

namespace {

void periodSamples(BlockCache& cache, const QString& supply, qint64 around, BlockNeeds& needs, SpanAccumulator& into)
{
    std::vector<std::pair<qint64, bool>> near;
    ForEachRaw(cache, supply, around - ValueLookBackMs, around + ValueLookBackMs, needs,
               [&](const DayFileSet::Raw& r) { near.emplace_back(r.time, r.ma >= 0); });
    into.addPeriodSamples(near);
}

} // namespace

BlockNeeds ReadoutFromBlocks(BlockCache& cache, ReadoutContent& c)
{
    BlockNeeds needs;
    c.atA.clear();
    c.atB.clear();
    c.between.clear();
    auto valuesAt = [&](qint64 t, QHash<QString, ValueAt>& into) {
        for (const QString& supply : c.supplies)
            ForEachRaw(cache, supply, t - ValueLookBackMs, t + 1, needs, [&](const DayFileSet::Raw& r) {
                into.insert(supply, ValueAt{r.time, r.ma >= 0, r.mv, r.ma >= 0 ? r.ma : 0});
            });
    };
    if (c.cursorA)
        valuesAt(*c.cursorA, c.atA);
    if (c.cursorB)
        valuesAt(*c.cursorB, c.atB);
    if (c.cursorA && c.cursorB) {
        const TimeSpan span{std::min(*c.cursorA, *c.cursorB), std::max(*c.cursorA, *c.cursorB)};
        // The hour windows count the readings there are: few enough, and
        // every figure comes from the readings themselves.
        constexpr int counting = LongestTierSeconds;
        qint64 readings = 0;
        BlockNeeds counted;
        const qint64 countFrom = span.from - counting * 1000LL + 1;
        for (const QString& supply : c.supplies)
            block_walk::forEachBlock(cache, supply, counting, countFrom, span.to, counted, [&](const Block& b) {
                if (b.key.start >= countFrom && b.key.start + BlockLengthMs(counting) <= span.to) {
                    readings += b.summary.n + b.summary.missed;
                    return;
                }
                for (const TierWindow& w : b.windows)
                    if (w.start >= countFrom && w.start < span.to)
                        readings += w.n + w.missed;
            });
        for (const BlockKey& k : counted.keys)
            needs.add(k, counted.missing);
        if (!counted.missing) {
            const bool exact = readings <= ReadingsForExactFigures;
            const std::vector<SpanPiece> pieces = exact ? std::vector<SpanPiece>{{0, span}} : SplitSpan(span);
            for (const QString& supply : c.supplies) {
                SpanAccumulator acc(span);
                periodSamples(cache, supply, span.from, needs, acc);
                periodSamples(cache, supply, span.to, needs, acc);
                for (const SpanPiece& piece : pieces) {
                    const qint64 from = piece.span.from, to = piece.span.to;
                    const int tier = piece.tierSeconds;
                    const qint64 length = BlockLengthMs(tier);
                    if (tier == 0)
                        acc.breakRun();
                    // Whole blocks by their sums; the ends reading by reading.
                    block_walk::forEachBlock(cache, supply, tier, from, to, needs, [&](const Block& b) {
                        const bool whole = b.key.start >= from && b.key.start + length <= to;
                        if (tier == 0 && whole && b.summary.missed == 0) {
                            acc.addAnsweredReadings(b.summary);
                        } else if (tier > 0 && whole) {
                            acc.addWindows(b.summary);
                        } else if (tier == 0) {
                            auto it = std::lower_bound(b.raw.begin(), b.raw.end(), from,
                                                       [](const DayFileSet::Raw& r, qint64 t) { return r.time < t; });
                            for (; it != b.raw.end() && it->time < to; ++it)
                                acc.addReading(it->time, it->ma >= 0, it->mv, it->ma);
                        } else {
                            auto it = std::lower_bound(b.windows.begin(), b.windows.end(), from,
                                                       [](const TierWindow& w, qint64 t) { return w.start < t; });
                            for (; it != b.windows.end() && it->start < to; ++it)
                                acc.addWindow(*it);
                        }
                    });
                }
                c.between.insert(supply, acc.finish());
            }
        }
    }
    c.reading = needs.missing;
    return needs;
}
