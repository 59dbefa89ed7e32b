#include "remote/scpi_programs.h"

#include "programs/bench_programs.h"
#include "remote/scpi_parser.h"

namespace {

ScpiProgramAnswer Refused(int code, const QString& detail)
{
    return {ScpiFault{code, detail}, {}};
}

ScpiProgramAnswer Done(const QString& why)
{
    if (why.isEmpty())
        return {};
    return Refused(ScpiError::ExecutionError, why);
}

} // namespace

ScpiProgramAnswer RunScpiProgramCommand(BenchPrograms* programs, ScpiProgramCommand command,
                                        const QStringList& parameters)
{
    if (!programs)
        return Refused(ScpiError::ExecutionError, QStringLiteral("this bench runs no programs"));
    const bool takesParameter = command == ScpiProgramCommand::Load || command == ScpiProgramCommand::Status;
    if (parameters.size() > (takesParameter ? 1 : 0))
        return Refused(ScpiError::ParameterNotAllowed, {});
    switch (command) {
    case ScpiProgramCommand::Load: {
        if (parameters.isEmpty())
            return Refused(ScpiError::MissingParameter, QStringLiteral("a quoted file path expected"));
        const std::optional<QString> path = ParseScpiString(parameters[0]);
        if (!path || path->isEmpty())
            return Refused(ScpiError::StringDataError, QStringLiteral("a quoted file path expected"));
        return Done(programs->load(*path));
    }
    case ScpiProgramCommand::Run: return Done(programs->run());
    case ScpiProgramCommand::Pause: return Done(programs->pause());
    case ScpiProgramCommand::Resume: return Done(programs->resume());
    case ScpiProgramCommand::Stop: return Done(programs->stop(QStringLiteral("scpi")));
    case ScpiProgramCommand::Status: {
        if (parameters.isEmpty())
            return {ScpiFault{}, programs->statusLine()};
        const ChannelList list = ParseChannelList(parameters[0]);
        if (list.fault)
            return {list.fault, {}};
        QStringList answers;
        for (const QString& supply : list.supplies) {
            const std::optional<QString> line = programs->statusLine(supply);
            answers << line.value_or(QStringLiteral("IDLE,0,0,0.0"));
        }
        return {ScpiFault{}, answers.join(QLatin1Char(','))};
    }
    }
    return Refused(ScpiError::UndefinedHeader, {});
}
