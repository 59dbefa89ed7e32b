#include "remote/scpi_parser.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "common/bench_events.h"

namespace {

constexpr int kSlots = 32;

// Splits at `separator` outside quotes (and parentheses when `nest`).
// Fails (nothing) on an unterminated quote or unbalanced parentheses.
std::optional<QStringList> SplitOutside(const QString& text, QChar separator, bool nest)
{
    QStringList parts;
    QString current;
    QChar quote;
    int depth = 0;
    for (QChar c : text) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (nest && c == QLatin1Char('(')) {
            ++depth;
        } else if (nest && c == QLatin1Char(')')) {
            if (--depth < 0)
                return std::nullopt;
        } else if (c == separator && depth == 0) {
            parts.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!quote.isNull() || depth != 0)
        return std::nullopt;
    parts.append(current);
    return parts;
}

bool IsHeaderChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char(':') || c == QLatin1Char('*') ||
           c == QLatin1Char('?') || c == QLatin1Char('_');
}

ScpiFault Fault(int code, const QString& detail = {})
{
    return ScpiFault{code, detail};
}

std::optional<ScpiCommand> ParseCommand(const QString& text, ScpiFault* fault)
{
    const QString trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace())
        ++end;
    const QString header = trimmed.left(end);
    const QString rest = trimmed.mid(end).trimmed();
    ScpiCommand command;
    for (QChar c : header) {
        if (!IsHeaderChar(c)) {
            *fault = Fault(ScpiError::SyntaxError, QStringLiteral("invalid character in header"));
            return std::nullopt;
        }
    }
    QString h = header.toUpper();
    if (h.endsWith(QLatin1Char('?'))) {
        command.query = true;
        h.chop(1);
    }
    if (h.contains(QLatin1Char('?')) || h.isEmpty()) {
        *fault = Fault(ScpiError::SyntaxError, QStringLiteral("malformed header"));
        return std::nullopt;
    }
    if (h.startsWith(QLatin1Char('*'))) {
        command.common = true;
        if (h.size() < 2 || h.indexOf(QLatin1Char('*'), 1) >= 0 || h.contains(QLatin1Char(':'))) {
            *fault = Fault(ScpiError::SyntaxError, QStringLiteral("malformed header"));
            return std::nullopt;
        }
        command.nodes = QStringList{h};
    } else {
        if (h.contains(QLatin1Char('*'))) {
            *fault = Fault(ScpiError::SyntaxError, QStringLiteral("malformed header"));
            return std::nullopt;
        }
        if (h.startsWith(QLatin1Char(':'))) {
            command.root = true;
            h.remove(0, 1);
        }
        command.nodes = h.split(QLatin1Char(':'));
        for (const QString& node : command.nodes) {
            if (node.isEmpty()) {
                *fault = Fault(ScpiError::SyntaxError, QStringLiteral("malformed header"));
                return std::nullopt;
            }
        }
    }
    if (!rest.isEmpty()) {
        const std::optional<QStringList> parts = SplitOutside(rest, QLatin1Char(','), true);
        if (!parts) {
            *fault = Fault(ScpiError::SyntaxError, QStringLiteral("unbalanced quotes or parentheses"));
            return std::nullopt;
        }
        for (const QString& p : *parts) {
            if (p.trimmed().isEmpty()) {
                *fault = Fault(ScpiError::MissingParameter);
                return std::nullopt;
            }
            command.parameters.append(p.trimmed());
        }
    }
    return command;
}

// The 32 slot names, made once: a list of all of them is asked for often.
const QString& SlotName(int k)
{
    static const QList<QString> names = [] {
        QList<QString> all;
        for (int i = 0; i < kSlots; ++i)
            all.append(SlotSupplyName(i));
        return all;
    }();
    return names[k];
}

std::optional<int> SlotNumber(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

} // namespace

ScpiLine ParseScpiLine(const QString& line)
{
    ScpiLine out;
    QString text = line;
    while (text.endsWith(QLatin1Char('\r')) || text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const std::optional<QStringList> parts = SplitOutside(text, QLatin1Char(';'), false);
    if (!parts) {
        out.fault = Fault(ScpiError::SyntaxError, QStringLiteral("unterminated string"));
        return out;
    }
    for (const QString& part : *parts) {
        if (part.trimmed().isEmpty()) {
            // A line may end with ";"; an empty command elsewhere is an error.
            if (&part == &parts->last() && !out.commands.isEmpty())
                continue;
            if (parts->size() == 1)
                return out; // an empty line: nothing to do
            out.fault = Fault(ScpiError::SyntaxError, QStringLiteral("empty command"));
            return out;
        }
        ScpiFault fault;
        const std::optional<ScpiCommand> command = ParseCommand(part, &fault);
        if (!command) {
            out.fault = fault;
            return out;
        }
        out.commands.append(*command);
    }
    return out;
}

bool LineHasQuery(const QString& line)
{
    QChar quote;
    for (QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            return true;
        }
    }
    return false;
}

bool HeaderMatches(const QString& pattern, const QStringList& nodes)
{
    return ScpiHeaderPattern(pattern).matches(nodes);
}

ScpiHeaderPattern::ScpiHeaderPattern(const QString& pattern)
{
    // "[SOURce:]VOLTage" and "OUTPut[:STATe]": the brackets mark one node;
    // the short form is the upper-case letters.
    QString current;
    bool optional = false;
    auto flush = [&] {
        if (current.isEmpty())
            return;
        Node n;
        for (QChar c : current)
            if (c.isUpper() || c.isDigit() || c == QLatin1Char('*'))
                n.shortForm += c;
        n.longForm = current.toUpper();
        n.optional = optional;
        nodes_.append(n);
        current.clear();
    };
    for (QChar c : pattern) {
        if (c == QLatin1Char('[')) {
            flush();
            optional = true;
        } else if (c == QLatin1Char(']')) {
            flush();
            optional = false;
        } else if (c == QLatin1Char(':')) {
            flush();
        } else {
            current += c;
        }
    }
    flush();
}

bool ScpiHeaderPattern::matches(const QStringList& nodes) const
{
    return matchFrom(0, nodes, 0);
}

bool ScpiHeaderPattern::matchFrom(int pi, const QStringList& nodes, int ni) const
{
    if (pi == nodes_.size())
        return ni == nodes.size();
    const Node& p = nodes_[pi];
    if (ni < nodes.size() && (nodes[ni] == p.shortForm || nodes[ni] == p.longForm) && matchFrom(pi + 1, nodes, ni + 1))
        return true;
    return p.optional && matchFrom(pi + 1, nodes, ni);
}

ChannelList ParseChannelList(const QString& text)
{
    ChannelList out;
    const QString t = text.trimmed();
    if (!t.startsWith(QLatin1String("(@")) || !t.endsWith(QLatin1Char(')'))) {
        out.fault = Fault(ScpiError::SyntaxError, QStringLiteral("channel list expected, as (@0:31)"));
        return out;
    }
    const QString inner = t.mid(2, t.size() - 3);
    // Slots 0-31 and "single" (32), as often as they are listed.
    auto addSlot = [&](int k) { out.supplies.append(k == kSlots ? SingleSupplyName() : SlotName(k)); };
    for (const QString& raw : inner.split(QLatin1Char(','))) {
        const QString item = raw.trimmed().toLower();
        if (item.isEmpty()) {
            out.fault = Fault(ScpiError::SyntaxError, QStringLiteral("empty channel"));
            out.supplies.clear();
            return out;
        }
        if (item == SingleSupplyName()) {
            addSlot(kSlots);
            continue;
        }
        static const QRegularExpression slotName(QStringLiteral("^slot-([0-9]{2})$"));
        if (const QRegularExpressionMatch m = slotName.match(item); m.hasMatch()) {
            const int k = m.captured(1).toInt();
            if (k >= kSlots) {
                out.fault = Fault(ScpiError::IllegalParameterValue, QStringLiteral("no channel ") + item);
                out.supplies.clear();
                return out;
            }
            addSlot(k);
            continue;
        }
        const QStringList ends = item.split(QLatin1Char(':'));
        if (ends.size() > 2) {
            out.fault = Fault(ScpiError::SyntaxError, QStringLiteral("malformed range"));
            out.supplies.clear();
            return out;
        }
        const std::optional<int> first = SlotNumber(ends.first().trimmed());
        const std::optional<int> last = SlotNumber(ends.last().trimmed());
        if (!first || !last) {
            out.fault = Fault(ScpiError::IllegalParameterValue, QStringLiteral("no channel ") + item);
            out.supplies.clear();
            return out;
        }
        if (*first >= kSlots || *last >= kSlots) {
            out.fault = Fault(ScpiError::IllegalParameterValue, QStringLiteral("channels are 0-31 and single"));
            out.supplies.clear();
            return out;
        }
        const int step = *first <= *last ? 1 : -1;
        for (int k = *first;; k += step) {
            addSlot(k);
            if (k == *last)
                break;
        }
    }
    return out;
}

ScpiNumber ParseScpiNumber(const QString& text, QChar unit)
{
    static const QRegularExpression number(
        QStringLiteral("^([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)\\s*([A-Za-z]*)$"));
    ScpiNumber out;
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch()) {
        out.fault = Fault(ScpiError::DataTypeError, QStringLiteral("a number expected"));
        return out;
    }
    bool ok = false;
    double value = m.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        out.fault = Fault(ScpiError::DataOutOfRange, QStringLiteral("number too large"));
        return out;
    }
    const QString suffix = m.captured(2).toUpper();
    const QString u = QString(unit).toUpper();
    if (suffix == QStringLiteral("M") + u) {
        value /= 1000.0;
    } else if (!suffix.isEmpty() && suffix != u) {
        out.fault = Fault(ScpiError::InvalidSuffix, QStringLiteral("unit ") + u + QStringLiteral(" expected"));
        return out;
    }
    out.value = value;
    return out;
}

std::optional<bool> ParseScpiBoolean(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("ON") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("OFF") || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<QString> ParseScpiString(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 2)
        return std::nullopt;
    const QChar quote = t.front();
    if ((quote != QLatin1Char('"') && quote != QLatin1Char('\'')) || t.back() != quote)
        return std::nullopt;
    QString out;
    const QString inner = t.mid(1, t.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == quote) {
            // Inside, a quote stands only doubled.
            if (i + 1 >= inner.size() || inner[i + 1] != quote)
                return std::nullopt;
            ++i;
        }
        out += inner[i];
    }
    return out;
}

QString FormatScpiValue(double value, int decimals)
{
    if (!std::isfinite(value))
        return QLatin1String(ScpiNotANumber);
    return QString::number(value, 'f', decimals);
}
