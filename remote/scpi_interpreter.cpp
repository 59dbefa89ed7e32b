#include "remote/scpi_interpreter.h"

#include "remote/scpi_programs.h"

#include <cmath>

namespace {

enum class Header {
    Unknown, Idn, Cls, Ese, Esr, Opc, Rst, Sre, Stb, Tst, Wai, Error, ErrorCount, ErrorAll, Version, Supplies,
    Link, Auth, MeasVolt, MeasCurr, MeasPow, Volt, Curr, Output, OutputAll, Alarms, AlarmAck, OperEvent,
    OperCondition, OperEnable, QuesEvent, QuesCondition, QuesEnable, Preset, ProgLoad, ProgRun, ProgPause,
    ProgResume, ProgStop, ProgStatus, AlarmShelve
};

struct HeaderRule {
    Header header;
    const char* pattern;
    bool query;   // may be asked as a query
    bool setting; // may be sent as a command
    bool changes; // changes the bench: refused on a read-only server
    bool waits;   // as a command, waits for a console
};

constexpr HeaderRule kRules[] = {
    {Header::Idn, "*IDN", true, false, false, false},
    {Header::Cls, "*CLS", false, true, false, false},
    {Header::Ese, "*ESE", true, true, false, false},
    {Header::Esr, "*ESR", true, false, false, false},
    {Header::Opc, "*OPC", true, true, false, false},
    {Header::Rst, "*RST", false, true, false, false},
    {Header::Sre, "*SRE", true, true, false, false},
    {Header::Stb, "*STB", true, false, false, false},
    {Header::Tst, "*TST", true, false, false, false},
    {Header::Wai, "*WAI", false, true, false, false},
    {Header::Error, "SYSTem:ERRor[:NEXT]", true, false, false, false},
    {Header::ErrorCount, "SYSTem:ERRor:COUNt", true, false, false, false},
    {Header::ErrorAll, "SYSTem:ERRor:ALL", true, false, false, false},
    {Header::Version, "SYSTem:VERSion", true, false, false, false},
    {Header::Supplies, "SYSTem:SUPPlies", true, false, false, false},
    {Header::Link, "SYSTem:LINK", true, false, false, false},
    {Header::Auth, "SYSTem:AUTHenticate", false, true, false, false},
    {Header::MeasVolt, "MEASure[:SCALar]:VOLTage[:DC]", true, false, false, false},
    {Header::MeasCurr, "MEASure[:SCALar]:CURRent[:DC]", true, false, false, false},
    {Header::MeasPow, "MEASure[:SCALar]:POWer[:DC]", true, false, false, false},
    {Header::Volt, "[SOURce:]VOLTage[:LEVel][:IMMediate][:AMPLitude]", true, true, true, true},
    {Header::Curr, "[SOURce:]CURRent[:LEVel][:IMMediate][:AMPLitude]", true, true, true, true},
    {Header::Output, "OUTPut[:STATe]", true, true, true, true},
    {Header::OutputAll, "OUTPut:ALL", false, true, true, true},
    {Header::Alarms, "ALARm", true, false, false, false},
    {Header::AlarmAck, "ALARm:ACKnowledge", false, true, true, false},
    {Header::OperEvent, "STATus:OPERation[:EVENt]", true, false, false, false},
    {Header::OperCondition, "STATus:OPERation:CONDition", true, false, false, false},
    {Header::OperEnable, "STATus:OPERation:ENABle", true, true, false, false},
    {Header::QuesEvent, "STATus:QUEStionable[:EVENt]", true, false, false, false},
    {Header::QuesCondition, "STATus:QUEStionable:CONDition", true, false, false, false},
    {Header::QuesEnable, "STATus:QUEStionable:ENABle", true, true, false, false},
    {Header::Preset, "STATus:PRESet", false, true, false, false},
    {Header::ProgLoad, "PROGram:LOAD", false, true, true, false},
    {Header::ProgRun, "PROGram:RUN", false, true, true, false},
    {Header::ProgPause, "PROGram:PAUSe", false, true, true, false},
    {Header::ProgResume, "PROGram:RESume", false, true, true, false},
    {Header::ProgStop, "PROGram:STOP", false, true, true, false},
    {Header::ProgStatus, "PROGram:STATus", true, false, false, false},
    {Header::AlarmShelve, "ALARm:SHELve", false, true, true, false},
};

int RuleFor(const QStringList& nodes)
{
    static const QList<ScpiHeaderPattern> patterns = [] {
        QList<ScpiHeaderPattern> all;
        for (const HeaderRule& rule : kRules)
            all.append(ScpiHeaderPattern(QLatin1String(rule.pattern)));
        return all;
    }();
    for (qsizetype i = 0; i < patterns.size(); ++i)
        if (patterns[i].matches(nodes))
            return int(i);
    return -1;
}

ScpiFault Fault(int code, const QString& detail = {})
{
    return ScpiFault{code, detail};
}

// Standard event status bits.
constexpr int kOperationComplete = 1 << 0;
constexpr int kQueryError = 1 << 2;
constexpr int kDeviceError = 1 << 3;
constexpr int kExecutionError = 1 << 4;
constexpr int kCommandError = 1 << 5;

// The standard event bit an error number sets.
int EventBitOf(int code)
{
    if (code <= -100 && code > -200)
        return kCommandError;
    if (code <= -200 && code > -300)
        return kExecutionError;
    if (code <= -300 && code > -400)
        return kDeviceError;
    if (code <= -400 && code > -500)
        return kQueryError;
    return 0;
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

// MIN, MAX or DEF (short or long form) for a setting's value.
enum class Keyword { None, Min, Max, Def };
Keyword KeywordOf(const QString& text)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("MIN") || t == QLatin1String("MINIMUM"))
        return Keyword::Min;
    if (t == QLatin1String("MAX") || t == QLatin1String("MAXIMUM"))
        return Keyword::Max;
    if (t == QLatin1String("DEF") || t == QLatin1String("DEFAULT"))
        return Keyword::Def;
    return Keyword::None;
}

// The smallest of the positive values, or 0.
double LeastPositive(std::initializer_list<double> values)
{
    double out = 0;
    for (double v : values)
        if (std::isfinite(v) && v > 0 && (out == 0 || v < out))
            out = v;
    return out;
}

// What MIN, MAX and DEF stand for on a supply: 0 up to the lesser of its
// rating and its upper limit; DEF is the safe end, MIN. Nothing (and the
// fault) when the supply is not polled or not identified.
std::optional<double> KeywordValue(const std::optional<SupplySnapshot>& s, const QString& name, Setpoint which,
                                   Keyword k, ScpiFault* fault)
{
    if (!s) {
        *fault = Fault(ScpiError::HardwareMissing, name + QStringLiteral(" not polled"));
        return std::nullopt;
    }
    if (!s->identified) {
        *fault = Fault(ScpiError::HardwareMissing, name + QStringLiteral(" not identified"));
        return std::nullopt;
    }
    if (k != Keyword::Max)
        return 0.0;
    return which == Setpoint::Voltage ? LeastPositive({s->ratedV, s->uvl}) : LeastPositive({s->ratedC, s->ucl});
}

QByteArray Joined(const QList<QByteArray>& parts)
{
    QByteArray out;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += ',';
        out += parts[i];
    }
    return out;
}

// A register value sent with *ESE, *SRE or STAT:...:ENAB: a whole number
// (a decimal is rounded) from 0 to `mask`.
std::optional<int> RegisterParameter(const QStringList& p, int mask, ScpiFault* fault)
{
    if (p.size() != 1) {
        *fault = Fault(p.isEmpty() ? ScpiError::MissingParameter : ScpiError::ParameterNotAllowed);
        return std::nullopt;
    }
    const ScpiNumber n = ParseScpiNumber(p[0], QChar());
    if (n.fault) {
        *fault = n.fault;
        return std::nullopt;
    }
    const double v = std::round(n.value);
    if (v < 0 || v > mask) {
        *fault = Fault(ScpiError::DataOutOfRange, QStringLiteral("0 to %1").arg(mask));
        return std::nullopt;
    }
    return int(v);
}

// Queries on supplies take a channel list, after MIN, MAX or DEF for the
// setpoints.
ScpiFault ChannelQueryFault(const ScpiShared::Command& c, int most)
{
    const QStringList& p = c.command.parameters;
    if (p.isEmpty())
        return Fault(ScpiError::MissingParameter, QStringLiteral("channel list expected, as (@0:31)"));
    if (p.size() > most)
        return Fault(ScpiError::ParameterNotAllowed);
    if (!c.hasChannels)
        return ParseChannelList(p.last()).fault;
    return c.channels.fault;
}

} // namespace

std::shared_ptr<const ScpiShared::Line> ScpiShared::line(QByteArrayView text)
{
    const QByteArray key = QByteArray::fromRawData(text.data(), text.size());
    if (const auto it = lines_.constFind(key); it != lines_.constEnd())
        return *it;
    auto out = std::make_shared<Line>();
    const QString line = QString::fromUtf8(text);
    out->wantsAnswer = LineHasQuery(line);
    const ScpiLine parsed = ParseScpiLine(line);
    out->fault = parsed.fault;
    // After ";" a header continues the previous one's path when it fits
    // there; each line starts at the root.
    QStringList path;
    for (const ScpiCommand& command : parsed.commands) {
        Command c;
        c.command = command;
        if (!command.common && !command.root && !path.isEmpty()) {
            const QStringList nodes = path + command.nodes;
            if ((c.rule = RuleFor(nodes)) >= 0)
                c.command.nodes = nodes;
        }
        if (c.rule < 0)
            c.rule = RuleFor(c.command.nodes);
        if (!command.common)
            path = c.command.nodes.mid(0, c.command.nodes.size() - 1);
        const QStringList& p = command.parameters;
        if (!p.isEmpty() && p.last().startsWith(QLatin1String("(@"))) {
            c.channels = ParseChannelList(p.last());
            c.hasChannels = true;
            c.answerKey = QString::number(c.rule) + QLatin1Char(' ') + p.last();
        }
        out->commands.append(c);
    }
    if (text.size() <= kLongestKeptLine) {
        if (lines_.size() >= kKeptLines)
            lines_.clear();
        lines_.insert(QByteArray(text.data(), text.size()), out);
    }
    return out;
}

const QByteArray* ScpiShared::answer(const QString& key, quint64 generation)
{
    const auto it = answers_.constFind(key);
    // A reading changes it; so may a console's roster, without a reading
    // for a while: kept a quarter of a second at most.
    if (it == answers_.constEnd() || it->generation != generation || it->made.hasExpired(250))
        return nullptr;
    return &it->text;
}

void ScpiShared::keepAnswer(const QString& key, quint64 generation, QByteArray answer)
{
    if (answers_.size() >= kKeptLines)
        answers_.clear();
    Answer& a = answers_[key];
    a.generation = generation;
    a.made.start();
    a.text = std::move(answer);
}

ScpiInterpreter::ScpiInterpreter(BenchControl& bench, ScpiAccess access, ScpiIdentity identity,
                                 std::shared_ptr<ScpiShared> shared)
    : bench_(bench), access_(std::move(access)), identity_(std::move(identity)),
      shared_(shared ? std::move(shared) : std::make_shared<ScpiShared>())
{
    authenticated_ = access_.token.isEmpty();
    linkLossesSeen_ = bench_.linkLosses();
}

QString ScpiInterpreter::ErrorAnswer(const ScpiFault& fault)
{
    return QStringLiteral("ERROR: ") + fault.text();
}

void ScpiInterpreter::push(const ScpiFault& fault)
{
    if (!fault)
        return;
    errors_.push(fault);
    esr_ |= EventBitOf(fault.code);
}

std::optional<QString> ScpiInterpreter::dropOverlongLine(bool heldQuery)
{
    const ScpiFault fault = Fault(ScpiError::TooMuchData, QStringLiteral("line too long"));
    push(fault);
    if (heldQuery)
        return ErrorAnswer(fault);
    return std::nullopt;
}

void ScpiInterpreter::begin(QByteArrayView line, LineRun* run)
{
    while (line.endsWith('\r'))
        line.chop(1);
    *run = LineRun();
    run->line = shared_->line(line);
    if (run->line->fault) {
        push(run->line->fault);
        run->stopped = true;
        run->first = run->line->fault;
    }
}

std::optional<QByteArray> ScpiInterpreter::answer(const LineRun& run) const
{
    if (!run.line || !run.line->wantsAnswer)
        return std::nullopt;
    if (run.stopped)
        return ErrorAnswer(run.first).toUtf8();
    return run.answer;
}

ScpiFault ScpiInterpreter::admit(const ScpiShared::Command& c) const
{
    const ScpiCommand& command = c.command;
    if (c.rule < 0)
        return Fault(ScpiError::UndefinedHeader, command.nodes.join(QLatin1Char(':')));
    const HeaderRule& rule = kRules[c.rule];
    if (command.query && !rule.query)
        return Fault(ScpiError::UndefinedHeader, QStringLiteral("not a query"));
    if (!command.query && !rule.setting)
        return Fault(ScpiError::UndefinedHeader, QStringLiteral("query only"));
    if (!authenticated_ && rule.header != Header::Auth && rule.header != Header::Cls && rule.header != Header::Error)
        return Fault(ScpiError::CommandProtected, QStringLiteral("authenticate first with SYST:AUTH"));
    if (access_.readOnly && rule.changes && !command.query)
        return Fault(ScpiError::CommandProtected, QStringLiteral("the server is read-only"));
    return {};
}

void ScpiInterpreter::finish(LineRun* run, const ScpiShared::Command& c, Outcome outcome)
{
    for (const ScpiFault& f : outcome.faults)
        push(f);
    ++run->next;
    if (outcome.stop) {
        run->stopped = true;
        run->first = outcome.faults.value(0, Fault(ScpiError::ExecutionError));
        return;
    }
    if (c.command.query) {
        if (run->answered++)
            run->answer += ';';
        run->answer += outcome.answer;
    }
}

ScpiInterpreter::Step ScpiInterpreter::advance(LineRun* run, const QElapsedTimer& clock, qint64 deadlineNs)
{
    while (!run->stopped && run->next < run->line->commands.size()) {
        const ScpiShared::Command& c = run->line->commands[run->next];
        if (const ScpiFault why = admit(c)) {
            finish(run, c, Stop(why));
            break;
        }
        if (kRules[c.rule].waits && !c.command.query)
            return Step::Wait;
        finish(run, c, runNow(c, *run));
        if (run->next < run->line->commands.size() && clock.nsecsElapsed() > deadlineNs)
            return Step::Yield;
    }
    return Step::Done;
}

QCoro::Task<void> ScpiInterpreter::runWaiting(LineRun* run)
{
    // Held: the line may be replaced in the shared store meanwhile.
    const std::shared_ptr<const ScpiShared::Line> line = run->line;
    const ScpiShared::Command c = line->commands[run->next];
    Outcome outcome = co_await runSetting(c);
    finish(run, c, std::move(outcome));
}

QCoro::Task<std::optional<QString>> ScpiInterpreter::execute(QString line)
{
    const QByteArray bytes = line.toUtf8();
    LineRun run;
    begin(bytes, &run);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const Step step = advance(&run, clock, std::numeric_limits<qint64>::max());
        if (step == Step::Done)
            break;
        if (step == Step::Wait)
            co_await runWaiting(&run);
    }
    const std::optional<QByteArray> a = answer(run);
    co_return a ? std::optional<QString>(QString::fromUtf8(*a)) : std::nullopt;
}

void ScpiInterpreter::sampleStatus()
{
    int condition = 0;
    for (const QString& name : bench_.supplies()) {
        const std::optional<SupplySnapshot> s = bench_.snapshot(name);
        if (s && s->link == LinkState::Lost) {
            condition |= ScpiStatus::LinkLost;
            break;
        }
    }
    if (!bench_.activeAlarms().isEmpty())
        condition |= ScpiStatus::AlarmOpen;
    quesEvent_ |= condition & ~quesSeen_;
    // A link lost and back between two samples is an event too.
    const quint64 losses = bench_.linkLosses();
    if (losses != linkLossesSeen_)
        quesEvent_ |= ScpiStatus::LinkLost;
    linkLossesSeen_ = losses;
    quesSeen_ = condition;
}

int ScpiInterpreter::statusByte(const LineRun& run)
{
    sampleStatus();
    int stb = 0;
    if (errors_.size() > 0)
        stb |= 1 << 2; // EAV
    if (quesEvent_ & quesEnable_)
        stb |= 1 << 3;
    if (run.answered > 0)
        stb |= 1 << 4; // MAV: this line's answers so far wait to be sent
    if (esr_ & ese_)
        stb |= 1 << 5; // ESB
    if (operEvent_ & operEnable_)
        stb |= 1 << 7;
    if (stb & sre_)
        stb |= 1 << 6; // MSS
    return stb;
}

ScpiInterpreter::Outcome ScpiInterpreter::registerValue(const ScpiCommand& command, int* reg, int mask)
{
    Outcome out;
    if (command.query) {
        if (!command.parameters.isEmpty())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = QByteArray::number(*reg);
        return out;
    }
    ScpiFault fault;
    const std::optional<int> v = RegisterParameter(command.parameters, mask, &fault);
    if (!v)
        return Stop(fault);
    *reg = *v;
    return out;
}

ScpiInterpreter::Outcome ScpiInterpreter::runNow(const ScpiShared::Command& c, const LineRun& run)
{
    const ScpiCommand& command = c.command;
    const QStringList& p = command.parameters;
    Outcome out;
    auto noParameters = [&p]() { return p.isEmpty(); };
    switch (kRules[c.rule].header) {
    case Header::Idn:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = QStringList{identity_.maker, identity_.model, identity_.serial, identity_.version}
                         .join(QLatin1Char(','))
                         .toUtf8();
        return out;
    case Header::Cls:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        errors_.clear();
        esr_ = operEvent_ = quesEvent_ = 0;
        return out;
    case Header::Ese:
        return registerValue(command, &ese_, 255);
    case Header::Esr:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = QByteArray::number(std::exchange(esr_, 0));
        return out;
    case Header::Opc:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        // Every command before it has finished: lines run one at a time.
        if (command.query)
            out.answer = "1";
        else
            esr_ |= kOperationComplete;
        return out;
    case Header::Rst:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        // This connection's state only: nothing goes to any supply, so a
        // script that reconnects mid-run leaves a burn-in as it is.
        ese_ = sre_ = operEnable_ = quesEnable_ = 0;
        return out;
    case Header::Sre: {
        Outcome r = registerValue(command, &sre_, 255);
        sre_ &= ~(1 << 6); // the summary bit itself cannot be enabled
        return r;
    }
    case Header::Stb:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = QByteArray::number(statusByte(run));
        return out;
    case Header::Tst:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = "0"; // nothing of its own to test
        return out;
    case Header::Wai:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        return out;
    case Header::Error:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = errors_.pop().text().toUtf8();
        return out;
    case Header::ErrorCount:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = QByteArray::number(errors_.size());
        return out;
    case Header::ErrorAll: {
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        QList<QByteArray> all;
        do
            all.append(errors_.pop().text().toUtf8());
        while (errors_.size() > 0);
        out.answer = Joined(all);
        return out;
    }
    case Header::Version:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = "1999.0";
        return out;
    case Header::Supplies:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = bench_.supplies().join(QLatin1Char(',')).toUtf8();
        return out;
    case Header::Auth:
        return authenticate(command);
    case Header::Link: {
        if (const ScpiFault f = ChannelQueryFault(c, 1))
            return Stop(f);
        QList<QByteArray> states;
        for (const QString& name : c.channels.supplies) {
            const std::optional<SupplySnapshot> s = bench_.snapshot(name);
            states.append(LinkStateName(s ? s->link : LinkState::Down).toUpper().toUtf8());
        }
        out.answer = Joined(states);
        return out;
    }
    case Header::MeasVolt:
    case Header::MeasCurr:
    case Header::MeasPow:
        return measure(c, int(kRules[c.rule].header) - int(Header::MeasVolt));
    case Header::Volt:
        return setpoints(c, Setpoint::Voltage);
    case Header::Curr:
        return setpoints(c, Setpoint::Current);
    case Header::Output:
        return outputs(c);
    case Header::Alarms: {
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        const QStringList alarms = bench_.activeAlarms();
        QStringList items{QString::number(alarms.size())};
        for (QString a : alarms)
            items.append(QLatin1Char('"') + a.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'));
        out.answer = items.join(QLatin1Char(',')).toUtf8();
        return out;
    }
    case Header::AlarmAck: {
        QString which;
        if (p.size() > 1)
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        if (p.size() == 1) {
            const std::optional<QString> s = ParseScpiString(p[0]);
            if (!s)
                return Stop(Fault(ScpiError::StringDataError, QStringLiteral("a quoted alarm text expected")));
            which = *s;
        }
        bench_.acknowledgeAlarms(which, QStringLiteral("scpi"));
        return out;
    }
    case Header::ProgLoad:
    case Header::ProgRun:
    case Header::ProgPause:
    case Header::ProgResume:
    case Header::ProgStop:
    case Header::ProgStatus: {
        const ScpiProgramAnswer a = RunScpiProgramCommand(
            bench_.programs(), ScpiProgramCommand(int(kRules[c.rule].header) - int(Header::ProgLoad)), p);
        if (a.fault.code != 0)
            return Stop(a.fault);
        out.answer = a.answer.toUtf8();
        return out;
    }
    case Header::AlarmShelve: {
        // ALAR:SHEL "slot-03 over-v",SECONDS
        if (p.size() < 2)
            return Stop(Fault(ScpiError::MissingParameter));
        if (p.size() > 2)
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        const std::optional<QString> which = ParseScpiString(p[0]);
        if (!which)
            return Stop(Fault(ScpiError::StringDataError, QStringLiteral("a quoted alarm text expected")));
        const ScpiNumber seconds = ParseScpiNumber(p[1], QLatin1Char('S'));
        if (seconds.fault)
            return Stop(seconds.fault);
        if (seconds.value != std::floor(seconds.value) || seconds.value < 0 || seconds.value > MaxAlarmShelveSeconds)
            return Stop(Fault(ScpiError::DataOutOfRange,
                              QStringLiteral("whole seconds from 0 to %1").arg(MaxAlarmShelveSeconds)));
        if (bench_.shelveAlarm(*which, int(seconds.value), QStringLiteral("scpi")) == 0)
            return Stop(Fault(ScpiError::IllegalParameterValue, QStringLiteral("no such open alarm")));
        return out;
    }
    case Header::OperEvent:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = QByteArray::number(std::exchange(operEvent_, 0));
        return out;
    case Header::OperCondition:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        out.answer = "0"; // no operation bit is in use
        return out;
    case Header::OperEnable:
        return registerValue(command, &operEnable_, 32767);
    case Header::QuesEvent:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        sampleStatus();
        out.answer = QByteArray::number(std::exchange(quesEvent_, 0));
        return out;
    case Header::QuesCondition:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        sampleStatus();
        out.answer = QByteArray::number(quesSeen_);
        return out;
    case Header::QuesEnable:
        return registerValue(command, &quesEnable_, 32767);
    case Header::Preset:
        if (!noParameters())
            return Stop(Fault(ScpiError::ParameterNotAllowed));
        operEnable_ = quesEnable_ = 0;
        return out;
    default:
        break;
    }
    return Stop(Fault(ScpiError::UndefinedHeader));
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
    if (!authenticated_) {
        ++authFailures_;
        return Stop(Fault(ScpiError::CommandProtected, QStringLiteral("wrong token")));
    }
    return {};
}

ScpiInterpreter::Outcome ScpiInterpreter::measure(const ScpiShared::Command& c, int quantity)
{
    if (const ScpiFault f = ChannelQueryFault(c, 1))
        return Stop(f);
    // Made once per reading for all clients asking the same.
    const std::optional<quint64> generation = bench_.readingGeneration();
    const QString& key = c.answerKey;
    Outcome out;
    if (generation)
        if (const QByteArray* kept = shared_->answer(key, *generation)) {
            out.answer = *kept;
            return out;
        }
    QByteArray values;
    values.reserve(c.channels.supplies.size() * 8);
    for (qsizetype i = 0; i < c.channels.supplies.size(); ++i) {
        const std::optional<SupplyReading> r = bench_.latestReading(c.channels.supplies[i]);
        double value = kUnknownValue;
        if (r && r->ok)
            value = quantity == 0 ? r->volts : quantity == 1 ? r->amps : r->volts * r->amps;
        if (i)
            values += ',';
        if (std::isfinite(value))
            values += QByteArray::number(value, 'f', quantity == 0 ? 2 : quantity == 1 ? 3 : 5);
        else
            values += ScpiNotANumber;
    }
    if (generation)
        shared_->keepAnswer(key, *generation, values);
    out.answer = std::move(values);
    return out;
}

ScpiInterpreter::Outcome ScpiInterpreter::setpoints(const ScpiShared::Command& c, Setpoint which)
{
    const QStringList& p = c.command.parameters;
    const Keyword keyword = p.size() == 2 ? KeywordOf(p[0]) : Keyword::None;
    if (p.size() == 2 && keyword == Keyword::None)
        return Stop(Fault(ScpiError::IllegalParameterValue, QStringLiteral("MIN, MAX or DEF expected")));
    if (const ScpiFault f = ChannelQueryFault(c, 2))
        return Stop(f);
    QList<QByteArray> values;
    for (const QString& name : c.channels.supplies) {
        const std::optional<SupplySnapshot> s = bench_.snapshot(name);
        double v = kUnknownValue;
        if (keyword != Keyword::None) {
            ScpiFault fault;
            const std::optional<double> k = KeywordValue(s, name, which, keyword, &fault);
            if (!k)
                return Stop(fault);
            v = *k;
        } else if (!s) {
            return Stop(Fault(ScpiError::HardwareMissing, name + QStringLiteral(" not polled")));
        } else {
            v = which == Setpoint::Voltage ? s->setVolts : s->setAmps;
        }
        values.append(FormatScpiValue(v, which == Setpoint::Voltage ? 2 : 3).toUtf8());
    }
    Outcome out;
    out.answer = Joined(values);
    return out;
}

ScpiInterpreter::Outcome ScpiInterpreter::outputs(const ScpiShared::Command& c)
{
    if (const ScpiFault f = ChannelQueryFault(c, 1))
        return Stop(f);
    QList<QByteArray> states;
    for (const QString& name : c.channels.supplies) {
        const std::optional<SupplySnapshot> s = bench_.snapshot(name);
        // An output not known is never answered as off.
        if (!s)
            return Stop(Fault(ScpiError::HardwareMissing, name + QStringLiteral(" not polled")));
        if (!s->output)
            return Stop(Fault(ScpiError::HardwareMissing, name + QStringLiteral(" not identified")));
        states.append(*s->output ? "1" : "0");
    }
    Outcome out;
    out.answer = Joined(states);
    return out;
}

ScpiInterpreter::Outcome ScpiInterpreter::Stop(const ScpiFault& fault)
{
    Outcome out;
    out.faults.append(fault);
    out.stop = true;
    return out;
}

QCoro::Task<ScpiInterpreter::Outcome> ScpiInterpreter::runSetting(ScpiShared::Command c)
{
    switch (kRules[c.rule].header) {
    case Header::Volt: co_return co_await runValueSetting(c, Setting::Voltage);
    case Header::Curr: co_return co_await runValueSetting(c, Setting::Current);
    case Header::Output: co_return co_await runValueSetting(c, Setting::Output);
    case Header::OutputAll: co_return co_await runAllOutputsOff(c);
    default: break;
    }
    co_return Stop(Fault(ScpiError::UndefinedHeader));
}

QCoro::Task<ScpiInterpreter::Outcome> ScpiInterpreter::runValueSetting(ScpiShared::Command c, Setting what)
{
    const QStringList& p = c.command.parameters;
    const bool output = what == Setting::Output;
    if (p.size() != 2)
        co_return Stop(p.size() < 2 ? Fault(ScpiError::MissingParameter,
                                            output ? QStringLiteral("ON|OFF and channel list expected")
                                                   : QStringLiteral("value and channel list expected"))
                                    : Fault(ScpiError::ParameterNotAllowed));
    double value = 0;
    bool on = false;
    const Keyword keyword = output ? Keyword::None : KeywordOf(p[0]);
    if (output) {
        const std::optional<bool> b = ParseScpiBoolean(p[0]);
        if (!b)
            co_return Stop(Fault(ScpiError::IllegalParameterValue, QStringLiteral("ON or OFF expected")));
        on = *b;
    } else if (keyword == Keyword::None) {
        const ScpiNumber n = ParseScpiNumber(p[0], what == Setting::Voltage ? QLatin1Char('V') : QLatin1Char('A'));
        if (n.fault)
            co_return Stop(n.fault);
        value = n.value;
    }
    const ChannelList list = c.hasChannels ? c.channels : ParseChannelList(p[1]);
    if (list.fault)
        co_return Stop(list.fault);
    // A channel listed twice is set once.
    QStringList supplies = list.supplies;
    supplies.removeDuplicates();
    Outcome out;
    const Setpoint which = what == Setting::Voltage ? Setpoint::Voltage : Setpoint::Current;
    for (const QString& name : supplies) {
        if (keyword != Keyword::None) {
            ScpiFault fault;
            const std::optional<double> k = KeywordValue(bench_.snapshot(name), name, which, keyword, &fault);
            if (!k) {
                out.faults.append(fault);
                out.stop = true;
                break;
            }
            value = *k;
        }
        ActionResult r;
        if (output)
            r = co_await bench_.setOutput(name, on, QStringLiteral("scpi"));
        else
            r = co_await bench_.setSetpoint(name, which, value, QStringLiteral("scpi"));
        // MIN and MAX are whatever the console takes: its clamp is no fault.
        if (r.fault && r.applied && keyword != Keyword::None && r.fault.code == ScpiError::DataOutOfRange)
            continue;
        if (r.fault) {
            out.faults.append(ScpiFault{r.fault.code, name + QStringLiteral(": ") + r.fault.detail});
            // A clamped value went out; anything else stops the line.
            if (!r.applied) {
                out.stop = true;
                break;
            }
        }
    }
    co_return out;
}

QCoro::Task<ScpiInterpreter::Outcome> ScpiInterpreter::runAllOutputsOff(ScpiShared::Command c)
{
    const QStringList& p = c.command.parameters;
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
