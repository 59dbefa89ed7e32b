#include "remote/mqtt_messages.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// Rounded to what the supplies resolve, so 12.34 x 0.25 is 3.085, not
// 3.0849999999999995.
QJsonValue Number(double value, int decimals)
{
    if (!std::isfinite(value))
        return QJsonValue(QJsonValue::Null);
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QByteArray Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray ReadingJson(const SupplyReading& reading)
{
    QJsonObject o;
    o.insert(QStringLiteral("t"), QJsonValue(qint64(reading.timeMs)));
    if (reading.ok) {
        o.insert(QStringLiteral("v"), Number(reading.volts, 2));
        o.insert(QStringLiteral("i"), Number(reading.amps, 3));
        o.insert(QStringLiteral("p"), Number(reading.volts * reading.amps, 5));
    } else {
        for (const char* key : {"v", "i", "p"})
            o.insert(QLatin1String(key), QJsonValue(QJsonValue::Null));
    }
    o.insert(QStringLiteral("status"), reading.ok ? QStringLiteral("ok") : QStringLiteral("no_reply"));
    return Compact(o);
}

QByteArray StateJson(const SupplySnapshot& s)
{
    QJsonObject o;
    o.insert(QStringLiteral("link"), LinkStateName(s.link));
    o.insert(QStringLiteral("output"), s.output ? QJsonValue(*s.output) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("voltage"), Number(s.setVolts, 2));
    o.insert(QStringLiteral("current"), Number(s.setAmps, 3));
    o.insert(QStringLiteral("uvl"), Number(s.uvl, 2));
    o.insert(QStringLiteral("ucl"), Number(s.ucl, 3));
    o.insert(QStringLiteral("rated_v"), Number(s.ratedV, 2));
    o.insert(QStringLiteral("rated_c"), Number(s.ratedC, 3));
    o.insert(QStringLiteral("model"), s.model);
    o.insert(QStringLiteral("address"), s.address.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s.address));
    return Compact(o);
}

QByteArray SupplyGoneJson()
{
    SupplySnapshot s;
    return StateJson(s);
}

QByteArray EventJson(const SupplyEvent& event)
{
    QJsonObject o;
    o.insert(QStringLiteral("t"), QJsonValue(qint64(event.timeMs)));
    o.insert(QStringLiteral("event"), event.name);
    o.insert(QStringLiteral("detail"), event.detail);
    return Compact(o);
}

QString MqttSetCommand::key() const
{
    switch (kind) {
    case Voltage: return QStringLiteral("voltage");
    case Current: return QStringLiteral("current");
    case Output: break;
    }
    return QStringLiteral("output");
}

MqttSetCommand ParseSetCommand(const QByteArray& payload)
{
    MqttSetCommand out;
    if (payload.size() > kMaxSetPayload) {
        out.fault = ScpiFault{ScpiError::TooMuchData, QStringLiteral("payload too long")};
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        out.fault = ScpiFault{ScpiError::SyntaxError, QStringLiteral("a JSON object expected")};
        return out;
    }
    const QJsonObject o = doc.object();
    if (o.size() != 1) {
        out.fault = ScpiFault{o.isEmpty() ? ScpiError::MissingParameter : ScpiError::ParameterNotAllowed,
                              QStringLiteral("one of voltage, current, output")};
        return out;
    }
    const QString key = o.begin().key();
    const QJsonValue value = o.begin().value();
    if (key == QLatin1String("voltage") || key == QLatin1String("current")) {
        out.kind = key == QLatin1String("voltage") ? MqttSetCommand::Voltage : MqttSetCommand::Current;
        if (!value.isDouble() || !std::isfinite(value.toDouble())) {
            out.fault = ScpiFault{ScpiError::DataTypeError, QStringLiteral("a number expected")};
            return out;
        }
        out.value = value.toDouble();
        return out;
    }
    if (key == QLatin1String("output")) {
        out.kind = MqttSetCommand::Output;
        if (!value.isBool()) {
            out.fault = ScpiFault{ScpiError::DataTypeError, QStringLiteral("true or false expected")};
            return out;
        }
        out.on = value.toBool();
        return out;
    }
    out.fault = ScpiFault{ScpiError::UndefinedHeader, QStringLiteral("one of voltage, current, output")};
    return out;
}

MqttSetCommand ParsePlainSetCommand(const QString& leaf, const QByteArray& payload)
{
    MqttSetCommand out;
    if (payload.size() > kMaxSetPayload) {
        out.fault = ScpiFault{ScpiError::TooMuchData, QStringLiteral("payload too long")};
        return out;
    }
    const QByteArray text = payload.trimmed().toLower();
    if (leaf == QLatin1String("output")) {
        out.kind = MqttSetCommand::Output;
        if (text == "on" || text == "true" || text == "1") {
            out.on = true;
        } else if (text == "off" || text == "false" || text == "0") {
            out.on = false;
        } else {
            out.fault = ScpiFault{ScpiError::DataTypeError, QStringLiteral("on or off expected")};
        }
        return out;
    }
    out.kind = leaf == QLatin1String("voltage") ? MqttSetCommand::Voltage : MqttSetCommand::Current;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || text.isEmpty()) {
        out.fault = ScpiFault{ScpiError::DataTypeError, QStringLiteral("a number expected")};
        return out;
    }
    out.value = value;
    return out;
}

QByteArray SetResultJson(const MqttSetCommand& command, const ActionResult& result)
{
    QJsonObject o;
    o.insert(QStringLiteral("ok"), !result.fault);
    o.insert(QStringLiteral("applied"), result.applied);
    o.insert(QStringLiteral("error"), result.fault.code);
    QString message = ScpiErrorText(result.fault.code);
    if (!result.fault.detail.isEmpty())
        message += QLatin1Char(';') + result.fault.detail;
    o.insert(QStringLiteral("message"), message);
    if (command.kind == MqttSetCommand::Output)
        o.insert(command.key(), result.applied ? QJsonValue(command.on) : QJsonValue(QJsonValue::Null));
    else
        o.insert(command.key(), result.applied ? Number(result.value, command.kind == MqttSetCommand::Voltage ? 2 : 3)
                                               : QJsonValue(QJsonValue::Null));
    return Compact(o);
}
