#pragma once
#include <QString>
#include <QStringList>
#include <QList>
#include <optional>

#include "remote/scpi_errors.h"

// The command server's reading of a line, as plain functions: a line is one
// or more commands separated by ";", each a header ("MEAS:VOLT?", "*IDN?")
// and its parameters separated by commas.

struct ScpiCommand {
    QStringList nodes;    // header nodes, upper-cased, without the "?"
    bool root = false;    // written with a leading ":"
    bool common = false;  // an IEEE 488.2 common command ("*IDN?")
    bool query = false;
    QStringList parameters; // trimmed; commas inside quotes or parentheses do not split
};

struct ScpiLine {
    QList<ScpiCommand> commands;
    ScpiFault fault;      // the first problem of the line's syntax
};

// Splits a line (without its LF; a CR before it is ignored).
ScpiLine ParseScpiLine(const QString& line);

// True when the line holds a query: a "?" outside quoted strings. Such a
// line always gets exactly one answer line.
bool LineHasQuery(const QString& line);

// Whether header nodes match a pattern such as "MEASure:VOLTage" or
// "[SOURce:]VOLTage": each node is either the short form (the upper-case
// letters) or the whole long form, in any case; a bracketed node may be
// left out.
bool HeaderMatches(const QString& pattern, const QStringList& nodes);

// A pattern read once, for matching many headers.
class ScpiHeaderPattern {
public:
    explicit ScpiHeaderPattern(const QString& pattern);
    bool matches(const QStringList& nodes) const;

private:
    struct Node {
        QString shortForm;
        QString longForm;
        bool optional = false;
    };
    bool matchFrom(int pi, const QStringList& nodes, int ni) const;
    QList<Node> nodes_;
};

// A channel list "(@S)", "(@S1,S2)", "(@0:31)", "(@single)": slot numbers
// 0-31 and ranges of them become "slot-KK", "single" stays; a recording name
// ("slot-03") is taken as it is. A channel listed twice is there twice, in
// the order given: a query answers one value per listed channel.
struct ChannelList {
    QStringList supplies;
    ScpiFault fault;
};
ChannelList ParseChannelList(const QString& text);

// A decimal number with an optional unit: "12.5", "1.25E1", "12.5V",
// "500mV" (unit 'V'), "1.2A", "200MA" (unit 'A'); case does not matter.
struct ScpiNumber {
    double value = 0;
    ScpiFault fault;
};
ScpiNumber ParseScpiNumber(const QString& text, QChar unit);

// ON, OFF, 1, 0 in any case.
std::optional<bool> ParseScpiBoolean(const QString& text);

// A quoted string "T" or 'T', a doubled quote standing for one.
std::optional<QString> ParseScpiString(const QString& text);

// A value as the server answers it: fixed decimals; a value that is not
// known is 9.91E37, the conventional "not a number".
QString FormatScpiValue(double value, int decimals);
inline constexpr char ScpiNotANumber[] = "9.91E37";
