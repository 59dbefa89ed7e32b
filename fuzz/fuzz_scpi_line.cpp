// The command server's line reader, for any bytes a client can send on one
// line: a line is either refused with a negative error code, or read into
// commands whose headers are upper-cased nodes without separators and whose
// parameters are trimmed and non-empty; a query among them means the line
// holds a "?" outside quotes (it gets an answer line); and the commands,
// written out again, read back the same. The parameter readers (numbers,
// booleans, strings, channel lists) keep their own promises on every
// parameter.
#include <cmath>

#include "common/bench_events.h"
#include "fuzz/fuzz_check.h"
#include "remote/scpi_parser.h"

namespace {

QString Written(const ScpiLine& line)
{
    QStringList commands;
    for (const ScpiCommand& c : line.commands) {
        QString text = (c.root ? QStringLiteral(":") : QString()) + c.nodes.join(QLatin1Char(':'));
        if (c.query)
            text += QLatin1Char('?');
        if (!c.parameters.isEmpty())
            text += QLatin1Char(' ') + c.parameters.join(QLatin1Char(','));
        commands << text;
    }
    return commands.join(QLatin1Char(';'));
}

bool SameCommands(const ScpiLine& a, const ScpiLine& b)
{
    if (a.commands.size() != b.commands.size())
        return false;
    for (qsizetype i = 0; i < a.commands.size(); ++i) {
        const ScpiCommand& x = a.commands[i];
        const ScpiCommand& y = b.commands[i];
        if (x.nodes != y.nodes || x.root != y.root || x.common != y.common || x.query != y.query ||
            x.parameters != y.parameters)
            return false;
    }
    return true;
}

void CheckParameter(const QString& p)
{
    for (QChar unit : {QChar(u'V'), QChar(u'A')}) {
        const ScpiNumber n = ParseScpiNumber(p, unit);
        FUZZ_CHECK(n.fault ? n.fault.code < 0 : std::isfinite(n.value));
    }
    if (const std::optional<QString> s = ParseScpiString(p)) {
        // Quoted again (a quote doubled), it reads back the same.
        QString quoted = *s;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        FUZZ_CHECK(ParseScpiString(QLatin1Char('"') + quoted + QLatin1Char('"')) == s);
    }
    const ChannelList channels = ParseChannelList(p);
    if (channels.fault) {
        FUZZ_CHECK(channels.fault.code < 0);
        return;
    }
    // One name per listed channel (a channel listed twice is there twice).
    for (const QString& name : channels.supplies)
        FUZZ_CHECK(name == SingleSupplyName() || (name.size() == 7 && name.startsWith(QLatin1String("slot-"))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = TypedText(data, size);
    const ScpiLine line = ParseScpiLine(text);
    if (line.fault) {
        FUZZ_CHECK(line.fault.code < 0);
        return 0;
    }
    bool anyQuery = false;
    for (const ScpiCommand& c : line.commands) {
        FUZZ_CHECK(!c.nodes.isEmpty());
        for (const QString& node : c.nodes) {
            FUZZ_CHECK(!node.isEmpty());
            FUZZ_CHECK(node == node.toUpper());
            FUZZ_CHECK(!node.contains(QLatin1Char(':')) && !node.contains(QLatin1Char(';')) &&
                       !node.contains(QLatin1Char('?')));
        }
        FUZZ_CHECK(!c.common || (c.nodes.size() == 1 && c.nodes[0].startsWith(QLatin1Char('*'))));
        for (const QString& p : c.parameters) {
            FUZZ_CHECK(!p.isEmpty() && p == p.trimmed());
            CheckParameter(p);
        }
        anyQuery = anyQuery || c.query;
    }
    if (anyQuery)
        FUZZ_CHECK(LineHasQuery(text));
    const ScpiLine again = ParseScpiLine(Written(line));
    FUZZ_CHECK(!again.fault);
    FUZZ_CHECK(SameCommands(line, again));
    return 0;
}
