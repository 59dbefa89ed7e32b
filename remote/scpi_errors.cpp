#include "remote/scpi_errors.h"

QString ScpiErrorText(int code)
{
    switch (code) {
    case ScpiError::None: return QStringLiteral("No error");
    case ScpiError::CommandError: return QStringLiteral("Command error");
    case ScpiError::SyntaxError: return QStringLiteral("Syntax error");
    case ScpiError::DataTypeError: return QStringLiteral("Data type error");
    case ScpiError::ParameterNotAllowed: return QStringLiteral("Parameter not allowed");
    case ScpiError::MissingParameter: return QStringLiteral("Missing parameter");
    case ScpiError::UndefinedHeader: return QStringLiteral("Undefined header");
    case ScpiError::InvalidSuffix: return QStringLiteral("Invalid suffix");
    case ScpiError::StringDataError: return QStringLiteral("String data error");
    case ScpiError::ExecutionError: return QStringLiteral("Execution error");
    case ScpiError::CommandProtected: return QStringLiteral("Command protected");
    case ScpiError::SettingsConflict: return QStringLiteral("Settings conflict");
    case ScpiError::DataOutOfRange: return QStringLiteral("Data out of range");
    case ScpiError::TooMuchData: return QStringLiteral("Too much data");
    case ScpiError::IllegalParameterValue: return QStringLiteral("Illegal parameter value");
    case ScpiError::HardwareError: return QStringLiteral("Hardware error");
    case ScpiError::HardwareMissing: return QStringLiteral("Hardware missing");
    case ScpiError::QueueOverflow: return QStringLiteral("Queue overflow");
    default: return QStringLiteral("Error");
    }
}

QString ScpiFault::text() const
{
    QString message = ScpiErrorText(code);
    if (!detail.isEmpty())
        message += QLatin1Char(';') + detail;
    // A quote inside a string is doubled.
    message.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QString::number(code) + QStringLiteral(",\"") + message + QLatin1Char('"');
}

void ScpiErrorQueue::push(const ScpiFault& fault)
{
    if (!fault)
        return;
    if (faults_.size() < kCapacity) {
        faults_.append(fault);
        return;
    }
    faults_.last() = ScpiFault{ScpiError::QueueOverflow, {}};
}

ScpiFault ScpiErrorQueue::pop()
{
    if (faults_.isEmpty())
        return {};
    return faults_.takeFirst();
}
