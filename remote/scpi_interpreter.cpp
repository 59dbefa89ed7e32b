#include "remote/scpi_interpreter.h"

#include <cmath>

namespace {

enum class Header {
    Unknown, Idn, Cls, Opc, Error, Supplies, Link, Auth, MeasVolt, MeasCurr, MeasPow, Volt, Curr, Output,
    OutputAll, Alarms, AlarmAck
};

struct HeaderRule {
    Header header;
    const char* pattern;
    bool query;   // may be asked as a query
    bool setting; // may be sent as a command
    bool changes; // changes the bench: refused on a read-only server
};

constexpr HeaderRule kRules[] = {
    {Header::Idn, "*IDN", true, false, false},
    {Header::Cls, "*CLS", false, true, false},
    {Header::Opc, "*OPC", true, true, false},
    {Header::Error, "SYSTem:ERRor[:NEXT]", true, false, false},
    {Header::Supplies, "SYSTem:SUPPlies", true, false, false},
    {Header::Link, "SYSTem:LINK", true, false, false},
    {Header::Auth, "SYSTem:AUTHenticate", false, true, false},
    {Header::MeasVolt, "MEASure[:SCALar]:VOLTage[:DC]", true, false, false},
    {Header::MeasCurr, "MEASure[:SCALar]:CURRent[:DC]", true, false, false},
    {Header::MeasPow, "MEASure[:SCALar]:POWer[:DC]", true, false, false},
    {Header::Volt, "[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", true, true, true},
    {Header::Curr, "[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]", true, true, true},
    {Header::Output, "OUTPut[:STATe]", true, true, true},
    {Header::OutputAll, "OUTPut:ALL", false, true, true},
    {Header::Alarms, "ALARm", true, false, false},
    {Header::AlarmAck, "ALARm:ACKnowledge", false, true, true},
};

const HeaderRule* RuleFor(const QStringList& nodes)
{
    static const QList<ScpiHeaderPattern> patterns = [] {
        QList<ScpiHeaderPattern> all;
        for (const HeaderRule& rule : kRules)
            all.append(ScpiHeaderPattern(QLatin1String(rule.pattern)));
        return all;
    }();
    for (qsizetype i = 0; i < patterns.size(); ++i)
        if (patterns[i].matches(nodes))
            return &kRules[i];
    return nullptr;
}

ScpiFault Fault(int code, const QString& detail = {})
{
    return ScpiFault{code, detail};
}

// Whether two texts are equal, in a time that does not depend on where they
// differ (the token is compared this way).
bool SameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    unsigned diff = unsigned(x.size() ^ y.size());
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char cx = i < x.size() ? uchar(x[i]) : 0;
        const unsigned char cy = i < y.size() ? uchar(y[i]) : 0;
        diff |= unsigned(cx ^ cy);
    }
    return diff == 0;
}

} // namespace

ScpiInterpreter::ScpiInterpreter(BenchControl& bench, ScpiAccess access, ScpiIdentity identity)
    : bench_(bench), access_(std::move(access)), identity_(std::move(identity))
{
    authenticated_ = access_.token.isEmpty();
}

QString ScpiInterpreter::ErrorAnswer(const ScpiFault& fault)
{
    return QStringLiteral("ERROR: ") + fault.text();
}

std::optional<QString> ScpiInterpreter::dropOverlongLine(bool heldQuery)
{
    const ScpiFault fault = Fault(ScpiError::TooMuchData, QStringLiteral("line too long"));
    errors_.push(fault);
    if (heldQuery)
        return ErrorAnswer(fault);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> ScpiInterpreter::execute(QString line)
{
    const bool wantsAnswer = LineHasQuery(line);
    const ScpiLine parsed = ParseScpiLine(line);
    if (parsed.fault) {
        errors_.push(parsed.fault);
        co_return wantsAnswer ? std::optional<QString>(ErrorAnswer(parsed.fault)) : std::nullopt;
    }
    QStringList answers;
    for (const ScpiCommand& command : parsed.commands) {
        const Outcome outcome = co_await run(command);
        for (const ScpiFault& f : outcome.faults)
            errors_.push(f);
        if (outcome.stop) {
            const ScpiFault first = outcome.faults.value(0, Fault(ScpiError::ExecutionError));
            co_return wantsAnswer ? std::optional<QString>(ErrorAnswer(first)) : std::nullopt;
        }
        if (command.query)
            answers.append(outcome.answer);
    }
    if (!wantsAnswer)
        co_return std::nullopt;
    co_return answers.join(QLatin1Char(';'));
}

QCoro::Task<ScpiInterpreter::Outcome> ScpiInterpreter::run(ScpiCommand command)
{
    Outcome out;
    auto fail = [&out](int code, const QString& detail = {}) {
        out.faults.append(Fault(code, detail));
        out.stop = true;
        return out;
    };

    // After ";" a header continues the previous one's path when it fits there.
    const HeaderRule* rule = nullptr;
    if (!command.common && !command.root && !path_.isEmpty()) {
        const QStringList nodes = path_ + command.nodes;
        if ((rule = RuleFor(nodes)))
            command.nodes = nodes;
    }
    if (!rule)
        rule = RuleFor(command.nodes);
    if (!command.common)
        path_ = command.nodes.mid(0, command.nodes.size() - 1);
    if (!rule)
        co_return fail(ScpiError::UndefinedHeader, command.nodes.join(QLatin1Char(':')));
    if (command.query && !rule->query)
        co_return fail(ScpiError::UndefinedHeader, QStringLiteral("not a query"));
    if (!command.query && !rule->setting)
        co_return fail(ScpiError::UndefinedHeader, QStringLiteral("query only"));

    if (!authenticated_ && rule->header != Header::Auth && rule->header != Header::Cls &&
        rule->header != Header::Error)
        co_return fail(ScpiError::CommandProtected, QStringLiteral("authenticate first with SYST:AUTH"));
    if (access_.readOnly && rule->changes && !command.query)
        co_return fail(ScpiError::CommandProtected, QStringLiteral("the server is read-only"));

    const QStringList& p = command.parameters;
    auto noParameters = [&p]() { return p.isEmpty(); };
    // Queries on supplies take exactly one channel list.
    auto channelQuery = [&](ChannelList* list) -> bool {
        if (p.isEmpty()) {
            fail(ScpiError::MissingParameter, QStringLiteral("channel list expected, as (@0:31)"));
            return false;
        }
        if (p.size() > 1) {
            fail(ScpiError::ParameterNotAllowed);
            return false;
        }
        *list = ParseChannelList(p[0]);
        if (list->fault) {
            out.faults.append(list->fault);
            out.stop = true;
            return false;
        }
        return true;
    };

    ChannelList list;
    switch (rule->header) {
    case Header::Idn:
        if (!noParameters())
            co_return fail(ScpiError::ParameterNotAllowed);
        out.answer = QStringList{identity_.maker, identity_.model, identity_.serial, identity_.version}.join(
            QLatin1Char(','));
        co_return out;
    case Header::Cls:
        if (!noParameters())
            co_return fail(ScpiError::ParameterNotAllowed);
        errors_.clear();
        co_return out;
    case Header::Opc:
        if (!noParameters())
            co_return fail(ScpiError::ParameterNotAllowed);
        // Every command before it has finished: lines run one at a time.
        out.answer = QStringLiteral("1");
        co_return out;
    case Header::Error:
        if (!noParameters())
            co_return fail(ScpiError::ParameterNotAllowed);
        out.answer = errors_.pop().text();
        co_return out;
    case Header::Supplies:
        if (!noParameters())
            co_return fail(ScpiError::ParameterNotAllowed);
        out.answer = bench_.supplies().join(QLatin1Char(','));
        co_return out;
    case Header::Auth:
        co_return authenticate(command);
    case Header::Link: {
        if (!channelQuery(&list))
            co_return out;
        QStringList states;
        for (const QString& name : list.supplies) {
            const std::optional<SupplySnapshot> s = bench_.snapshot(name);
            states.append(LinkStateName(s ? s->link : LinkState::Down).toUpper());
        }
        out.answer = states.join(QLatin1Char(','));
        co_return out;
    }
    case Header::MeasVolt:
    case Header::MeasCurr:
    case Header::MeasPow:
        if (!channelQuery(&list))
            co_return out;
        out.answer = measure(list.supplies, int(rule->header) - int(Header::MeasVolt));
        co_return out;
    case Header::Volt:
    case Header::Curr: {
        const Setpoint which = rule->header == Header::Volt ? Setpoint::Voltage : Setpoint::Current;
        if (command.query) {
            if (!channelQuery(&list))
                co_return out;
            out.answer = setpoints(list.supplies, which);
            co_return out;
        }
        co_return co_await runSetting(command, which == Setpoint::Voltage ? Setting::Voltage : Setting::Current);
    }
    case Header::Output:
        if (command.query) {
            if (!channelQuery(&list))
                co_return out;
            QStringList states;
            for (const QString& name : list.supplies) {
                const std::optional<SupplySnapshot> s = bench_.snapshot(name);
                states.append(s && s->output ? QString::number(int(*s->output)) : QLatin1String(ScpiNotANumber));
            }
            out.answer = states.join(QLatin1Char(','));
            co_return out;
        }
        co_return co_await runSetting(command, Setting::Output);
    case Header::OutputAll:
        co_return co_await runAllOutputsOff(command);
    case Header::Alarms: {
        if (!noParameters())
            co_return fail(ScpiError::ParameterNotAllowed);
        const QStringList alarms = bench_.activeAlarms();
        QStringList items{QString::number(alarms.size())};
        for (QString a : alarms)
            items.append(QLatin1Char('"') + a.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
        out.answer = items.join(QLatin1Char(','));
        co_return out;
    }
    case Header::AlarmAck: {
        QString which;
        if (p.size() > 1)
            co_return fail(ScpiError::ParameterNotAllowed);
        if (p.size() == 1) {
            const std::optional<QString> s = ParseScpiString(p[0]);
            if (!s)
                co_return fail(ScpiError::StringDataError, QStringLiteral("a quoted alarm text expected"));
            which = *s;
        }
        bench_.acknowledgeAlarms(which, QStringLiteral("scpi"));
        co_return out;
    }
    case Header::Unknown: break;
    }
    co_return fail(ScpiError::UndefinedHeader);
}

ScpiInterpreter::Outcome ScpiInterpreter::authenticate(const ScpiCommand& command)
{
    if (command.parameters.size() != 1)
        return Stop(Fault(command.parameters.isEmpty() ? ScpiError::MissingParameter : ScpiError::ParameterNotAllowed));
    const std::optional<QString> token = ParseScpiString(command.parameters[0]);
    if (!token)
        return Stop(Fault(ScpiError::StringDataError, QStringLiteral("a quoted token expected")));
    if (access_.token.isEmpty())
        return {};
    authenticated_ = SameSecret(*token, access_.token);
    if (!authenticated_)
        return Stop(Fault(ScpiError::CommandProtected, QStringLiteral("wrong token")));
    return {};
}

QString ScpiInterpreter::measure(const QStringList& supplies, int quantity) const
{
    QStringList values;
    for (const QString& name : supplies) {
        const std::optional<SupplyReading> r = bench_.latestReading(name);
        double value = kUnknownValue;
        if (r && r->ok)
            value = quantity == 0 ? r->volts : quantity == 1 ? r->amps : r->volts * r->amps;
        values.append(FormatScpiValue(value, quantity == 0 ? 2 : quantity == 1 ? 3 : 5));
    }
    return values.join(QLatin1Char(','));
}

QString ScpiInterpreter::setpoints(const QStringList& supplies, Setpoint which) const
{
    QStringList values;
    for (const QString& name : supplies) {
        const std::optional<SupplySnapshot> s = bench_.snapshot(name);
        const double v = !s ? kUnknownValue : which == Setpoint::Voltage ? s->setVolts : s->setAmps;
        values.append(FormatScpiValue(v, which == Setpoint::Voltage ? 2 : 3));
    }
    return values.join(QLatin1Char(','));
}

ScpiInterpreter::Outcome ScpiInterpreter::Stop(const ScpiFault& fault)
{
    Outcome out;
    out.faults.append(fault);
    out.stop = true;
    return out;
}

QCoro::Task<ScpiInterpreter::Outcome> ScpiInterpreter::runSetting(ScpiCommand command, Setting what)
{
    const QStringList& p = command.parameters;
    const bool output = what == Setting::Output;
    if (p.size() != 2)
        co_return Stop(p.size() < 2 ? Fault(ScpiError::MissingParameter,
                                            output ? QStringLiteral("ON|OFF and channel list expected")
                                                   : QStringLiteral("value and channel list expected"))
                                    : Fault(ScpiError::ParameterNotAllowed));
    double value = 0;
    bool on = false;
    if (output) {
        const std::optional<bool> b = ParseScpiBoolean(p[0]);
        if (!b)
            co_return Stop(Fault(ScpiError::IllegalParameterValue, QStringLiteral("ON or OFF expected")));
        on = *b;
    } else {
        const ScpiNumber n = ParseScpiNumber(p[0], what == Setting::Voltage ? QLatin1Char('V') : QLatin1Char('A'));
        if (n.fault)
            co_return Stop(n.fault);
        value = n.value;
    }
    const ChannelList list = ParseChannelList(p[1]);
    if (list.fault)
        co_return Stop(list.fault);
    Outcome out;
    const Setpoint which = what == Setting::Voltage ? Setpoint::Voltage : Setpoint::Current;
    for (const QString& name : list.supplies) {
        ActionResult r;
        if (output)
            r = co_await bench_.setOutput(name, on, QStringLiteral("scpi"));
        else
            r = co_await bench_.setSetpoint(name, which, value, QStringLiteral("scpi"));
        if (r.fault) {
            out.faults.append(ScpiFault{r.fault.code, name + QStringLiteral(": ") + r.fault.detail});
            // A clamped value went out; anything else stops the line.
            if (!r.applied)
                out.stop = true;
        }
    }
    co_return out;
}

QCoro::Task<ScpiInterpreter::Outcome> ScpiInterpreter::runAllOutputsOff(ScpiCommand command)
{
    const QStringList& p = command.parameters;
    if (p.size() != 1)
        co_return Stop(Fault(p.isEmpty() ? ScpiError::MissingParameter : ScpiError::ParameterNotAllowed));
    const std::optional<bool> on = ParseScpiBoolean(p[0]);
    if (!on || *on)
        co_return Stop(Fault(ScpiError::IllegalParameterValue, QStringLiteral("only OFF")));
    const ActionResult r = co_await bench_.allOutputsOff(QStringLiteral("scpi"));
    if (r.fault)
        co_return Stop(r.fault);
    co_return Outcome();
}
